// SDL2's own JavaScript (audio start, callbacks) calls autoResumeAudioContext and dynCall, which
// Emscripten links in by itself only for its SDL2 port. Calling this once pulls them into the build.
mergeInto(LibraryManager.library, {
  brasslo_sdl_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  brasslo_sdl_helpers: function () {},
});
