// Headless frames: the software device's buffer, SDL opened for nothing but decoding.
#include "engine/host/HeadlessHost.h"

#include "engine/backends/sdl/SdlAudio.h"
#include "engine/backends/sdl/SoftwareGraphics.h"

namespace eng {

Uint32 HeadlessHost::prepareSdl() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return 0;
}

bool HeadlessHost::openVideo() {
    const int w = static_cast<int>(options_.frameSize.width), h = static_cast<int>(options_.frameSize.height);
    graphics_ = std::make_unique<SoftwareGraphics>(w, h);
    return true;
}

std::unique_ptr<SdlAudio> HeadlessHost::makeAudio() const { return std::make_unique<SdlAudio>(true, true); }

bool HeadlessHost::runFrame() {
    if (eventLogFailed()) return false;
    step();
    return true;
}

}  // namespace eng
