// What the host needs of a graphics device beyond drawing: the finished frame read back (shots,
// tests) and where the frame lies in the window (mapping the pointer back to frame pixels).
#pragma once

#include <SDL.h>

#include <string>

#include "engine/platform/GraphicsDevice.h"

namespace eng {

class FrameGraphics : public GraphicsDevice {
public:
    // The last drawn frame, RGBA, at the frame size; empty when it cannot be read.
    virtual Image readFrame() = 0;
    // The frame in window pixels (letterboxed to fit); the frame itself when there is no window.
    virtual SDL_Rect frameRectInWindow() const = 0;
    // The last drawn frame as a PNG file; false with `why` when it cannot be written whole.
    bool saveFramePng(const std::string& path, std::string& why);

protected:
    // A frame of fw x fh scaled to fit a window of ww x wh, centred.
    static SDL_Rect fitFrame(int fw, int fh, int ww, int wh);
};

}  // namespace eng
