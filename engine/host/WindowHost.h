// The desktop's window: a real-time loop until the window closes (events, steps through the
// accumulator, one draw a pass, presents paced by the display or, where it does not pace them, at
// 60 Hz, then one sound still waiting decoded); a script's frames are each stepped, drawn and shown.
// The sound device opens after the first frame: the launch waits for nothing it does not show.
#pragma once

#include <cstdint>

#include "engine/host/WindowedHost.h"

namespace eng {

class WindowHost : public WindowedHost {
public:
    explicit WindowHost(HostOptions options) : WindowedHost(std::move(options), false) {}
    bool runFrame() override;
    int loop() override;

protected:
    std::unique_ptr<SdlAudio> makeAudio() const override;

private:
    // Presents the frame, never sooner than the display shows frames: vsync, or a 1/60 s deadline.
    void presentPaced();
    // After each present: the sound device opened (the first time), one waiting sound decoded.
    void afterPresent();

    int fastPresents_ = 0;      // presents in a row that came sooner than the display allows
    uint64_t lastShown_ = 0;    // performance-counter time of the last frame shown
    uint64_t nextPresent_ = 0;  // when the loop paces itself: the time of the next present
};

}  // namespace eng
