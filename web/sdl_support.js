// Helpers the SDL2 library calls from its JavaScript that Emscripten provides only for its own SDL2 port.
mergeInto(LibraryManager.library, {});
