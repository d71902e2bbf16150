// A graphics device that also owns where its frames go: a window it presents to, or memory that
// shots read back. The host draws through it at its output size and maps the frame onto that size.
#pragma once

#include <string>

#include "engine/platform/GraphicsDevice.h"

namespace eng {

class FrameDevice : public GraphicsDevice {
public:
    // Pixels that are drawn: the window's drawable area, or the offscreen frame.
    virtual Size outputSize() const = 0;
    // Carries out what is queued without presenting it (benchmarks time the drawing itself).
    virtual void finish() = 0;
    // The last drawn frame, RGBA, at the output size; empty when it cannot be read.
    virtual Image readFrame() = 0;
    // The output lost its content (a window exposed or resized): the next frame is drawn in full.
    virtual void invalidate() {}
    // False when the last present() found the frame unchanged and left the screen as it was.
    virtual bool lastPresentShown() const { return true; }
    bool saveFramePng(const std::string& path);
};

}  // namespace eng
