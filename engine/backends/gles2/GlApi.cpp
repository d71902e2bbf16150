// The call table filled from the current context.
#include "engine/backends/gles2/GlApi.h"

#include <SDL.h>

namespace eng {

bool GlApi::load() {
    bool all = true;
#define ENG_GL_LOAD(type, name)                                       \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    all = all && name;
    ENG_GL_CALLS(ENG_GL_LOAD)
#undef ENG_GL_LOAD
    return all;
}

}  // namespace eng
