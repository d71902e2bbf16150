// The page's passes, and what the page opens after the launch.
#include "engine/host/PageHost.h"

#include <cstdio>

#include "engine/backends/gles2/GlGraphics.h"
#include "engine/backends/sdl/SdlAudio.h"

namespace eng {

std::unique_ptr<SdlAudio> PageHost::makeAudio() const { return std::make_unique<SdlAudio>(false, true, true); }

bool PageHost::runFrame() {
    pumpEvents();
    if (quit_) return false;
    graphics_->finishDecodes();  // a script's frames are the same however fast pictures decode
    step();
    return true;  // the page shows a script's frames a slice at a time (showFrame)
}

int PageHost::advanceWindow(double elapsed) {
    if (background_) {
        dropPendingTime();
        return 0;
    }
    const int steps = stepWindow(elapsed);
    showFrame();
    return steps;
}

void PageHost::showFrame() {
    renderFrame();
    graphics_->present();  // the browser paces the passes
}

void PageHost::openSound() {
    if (audio_) audio_->open();
}

bool PageHost::makeContext() {
    auto* gl = dynamic_cast<GlGraphics*>(graphics_.get());
    if (!gl) return true;
    if (!gl->makeContext()) {
        error_ = "graphics: " + gl->error();
        return false;
    }
    vsync_ = gl->vsync();
    std::fprintf(stderr, "brasslo: graphics: OpenGL ES 2 (%s), vsync %s\n", gl->rendererName().c_str(),
                 vsync_ ? "on" : "off");
    return true;
}

}  // namespace eng
