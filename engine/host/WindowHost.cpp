// The window loop and its pacing.
#include "engine/host/WindowHost.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/backends/sdl/FrameGraphics.h"
#include "engine/backends/sdl/SdlAudio.h"

namespace eng {

// The sound device opens after the first frame is shown (opening it, or finding there is none, can
// take a tenth of a second); what is played before then starts when it opens.
std::unique_ptr<SdlAudio> WindowHost::makeAudio() const { return std::make_unique<SdlAudio>(false, true, true); }

void WindowHost::afterPresent() {
    if (audio_) audio_->open();  // once
    decodeNextSound();
}

bool WindowHost::runFrame() {
    pumpEvents();
    if (quit_ || eventLogFailed()) return false;
    graphics_->finishDecodes();  // a script's frames are the same however fast pictures decode
    step();
    renderFrame();
    presentPaced();
    afterPresent();
    return true;
}

void WindowHost::presentPaced() {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = static_cast<Uint64>(kStep * static_cast<double>(frequency));
    graphics_->present();
    const Uint64 now = SDL_GetPerformanceCounter();
    if (vsync_ && graphics_->lastPresentShown()) {
        // A display that grants vsync but lets presents through sooner (a virtual screen) is paced here.
        fastPresents_ = now - lastShown_ < period / 2 ? fastPresents_ + 1 : 0;
        lastShown_ = now;
        nextPresent_ = now + period;
        if (fastPresents_ < 30) return;
        vsync_ = false;
        std::fprintf(stderr, "brasslo: graphics: presents are not held to the display; paced at 60 Hz\n");
        return;
    }
    // Paced here (no vsync, or an unchanged frame that was not presented): on to the next 1/60 s.
    if (nextPresent_ <= now) {
        nextPresent_ = now + period;  // late (a stall, the first frame): count from here
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(nextPresent_ - now) / frequency));
    nextPresent_ += period;
}

int WindowHost::loop() {
    if (!started_) return 0;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    while (!quit_ && !eventLogFailed()) {
        pumpEvents();
        Uint64 now = SDL_GetPerformanceCounter();
        const double elapsed = static_cast<double>(now - last) / frequency;
        last = now;
        if (background_) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        stepWindow(elapsed);
        renderFrame();
        presentPaced();
        afterPresent();
    }
    return 0;
}

}  // namespace eng
