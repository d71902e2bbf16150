// The browser's window, whose passes the page's animation frames drive (web/): the browser paces the
// presents; a script's frames are stepped without being drawn (the page shows one after each slice
// of them, with showFrame); sounds are decoded between frames (decodeNextSound) as in any window;
// the graphics context is made when the page says
// (makeContext), after the launch, and the sound device opens when the page says (openSound), once
// its first frame is shown. Events are the page's to pump (pumpEvents).
#pragma once

#include "engine/host/WindowedHost.h"

namespace eng {

class PageHost : public WindowedHost {
public:
    explicit PageHost(HostOptions options) : WindowedHost(std::move(options), true) {}
    bool runFrame() override;
    int loop() override { return 0; }  // the browser's own

    // One pass: `elapsed` real seconds go through the fixed 1/60 s accumulator, then the frame is drawn
    // and shown. Returns the steps taken.
    int advanceWindow(double elapsed);
    // Draws the current frame and shows it, unpaced.
    void showFrame();
    // Opens the sound device, starting what the game asked of it meanwhile.
    void openSound();
    // Makes the graphics context, which the launch does not wait for; false, with error(), when that
    // fails. A frame shown before it shows nothing but decodes the pictures it draws.
    bool makeContext();

protected:
    std::unique_ptr<SdlAudio> makeAudio() const override;
};

}  // namespace eng
