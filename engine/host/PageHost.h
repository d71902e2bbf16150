// The browser's window, whose passes the page's animation frames drive (web/): the browser paces the
// presents; a script's frames are stepped without being drawn (the page shows one after each slice
// of them, with showFrame); sounds are decoded between frames (decodeNextSound) as in any window;
// the graphics context is made when the page says
// (makeContext), after the launch, and the sound device opens when the page says (openSound), once
// its first frame is shown. Events are the page's to pump (pumpEvents).
//
// A page starts in this order (web/main.cpp), because asking for a WebGL context holds the page up
// until the browser's graphics process is ready (hundreds of milliseconds in a browser just started):
// a worker makes a throwaway context at once to hurry the graphics along; the game's code compiles,
// its launch packages and the settings folder load, their files are made, and the host starts and
// launches the game with an OpenGL ES 2 device that has no context yet (pictures read for their size,
// textures made from pixels keep them); a frame shown without a context decodes the pictures the
// first frame draws; only then is the context asked for, everything made so far gets its texture
// name and pixels, and the first frame is drawn at once. The sound device opens one frame after the
// first (making one holds the page up too, and a browser keeps it silent until a touch anyway); what
// the game asked of it before then (voices, the music's state) starts when it opens.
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
