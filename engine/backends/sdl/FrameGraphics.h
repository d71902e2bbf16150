// What the host needs of a graphics device beyond drawing: the finished frame read back (shots,
// tests), where the frame lies in the window (mapping the pointer back to frame pixels) and, for a
// device that draws straight into the window at its own size, where frame pixels land in its output.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/GraphicsDevice.h"

namespace eng {

class FrameGraphics : public GraphicsDevice {
public:
    // The last drawn frame, RGBA, at the size it is drawn at; empty when it cannot be read.
    virtual Image readFrame() = 0;
    // The frame in window pixels (letterboxed to fit); the frame itself when there is no window.
    virtual SDL_Rect frameRectInWindow() const = 0;
    // Frame pixels to the pixels drawn: the identity, or the frame fitted into the window's drawable area.
    virtual Affine frameToOutput() const { return {}; }
    // Carries out what is queued without presenting it (benchmarks time the drawing itself).
    virtual void finish() {}
    // The window lost its content (exposed, resized): the next frame is shown in full.
    virtual void invalidate() {}
    // Gives every picture still on its way its pixels now, waiting for them: what a scripted run's
    // frames show must not depend on how fast pictures decode.
    virtual void finishDecodes() {}
    // False when the last present() found the frame unchanged and left the screen as it was.
    virtual bool lastPresentShown() const { return true; }
    // The last drawn frame as a PNG file; false with `why` when it cannot be written whole.
    bool saveFramePng(const std::string& path, std::string& why);

protected:
    // Decodes an image file within the size budget (`maxSide`: the device's own limit, 0 for none) into
    // straight RGBA rows (`channels` 4) and hands them to `make`; nullptr with `why` when it cannot be
    // read or decoded. With `rgbIfOpaque`, a file without transparency comes as RGB rows (`channels` 3);
    // with `jpegAtHalf`, a JPEG comes at half its resolution (see decodeImage).
    using MakeTexture = std::function<std::shared_ptr<Texture>(const uint8_t* pixels, int pitch, int width,
                                                               int height, int channels)>;
    static std::shared_ptr<Texture> decodeTexture(const std::string& path, int maxSide, std::string& why,
                                                  const MakeTexture& make, bool rgbIfOpaque = false,
                                                  bool jpegAtHalf = false);
    // The same for a surface decoded already (nullptr: nothing), which it frees.
    static std::shared_ptr<Texture> surfaceTexture(SDL_Surface* surface, const MakeTexture& make);
    // A frame of fw x fh scaled to fit a window of ww x wh, centred.
    static SDL_Rect fitFrame(int fw, int fh, int ww, int wh);
};

}  // namespace eng
