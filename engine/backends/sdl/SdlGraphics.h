// The graphics device over an SDL renderer. Every frame is drawn into a target of the frame size: the
// renderer's own surface (headless, software) or a target texture that present() shows scaled to fit
// the window (windowed, hardware). Between frames the window is the renderer's target, so SDL reports
// pointer and finger positions in plain window coordinates.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/backends/sdl/GeometryClip.h"
#include "engine/backends/sdl/QuadCopy.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/render/Texture.h"

namespace eng {

class SdlTexture : public Texture {
public:
    SdlTexture(SDL_Texture* texture, int width, int height, std::string name);
    ~SdlTexture() override;
    SDL_Texture* sdl() const { return texture_; }

private:
    SDL_Texture* texture_;
};

class SdlGraphics : public GraphicsDevice {
public:
    // `toWindow`: frames go through a target texture and present() shows it in the window.
    SdlGraphics(SDL_Renderer* renderer, int frameWidth, int frameHeight, bool toWindow);
    ~SdlGraphics() override;
    bool ok() const { return ok_; }

    std::shared_ptr<Texture> loadTexture(const std::string& path, const std::string& name) override;
    std::shared_ptr<Texture> createTexture(const Image& image) override;
    void clear(Color4B color) override;
    void drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount) override;
    void setClip(std::optional<Rect> pixels) override;
    void setBlend(Blend blend) override;
    void present() override;

    // The last drawn frame, RGBA, at the frame size.
    Image readFrame();
    // The last drawn frame as a PNG file; false with `why` when it cannot be written whole.
    bool saveFramePng(const std::string& path, std::string& why);
    // Where the frame lies in the window (pixels), for mapping the pointer back to frame pixels.
    SDL_Rect frameRectInWindow() const;
    SDL_Renderer* renderer() const { return renderer_; }

private:
    void drawTriangles(SDL_Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount);
    void drawCopy(SDL_Texture* texture, int textureWidth, int textureHeight, const RectCopy& copy);
    void drawFill(const RectFill& fill);
    void useFrameTarget();

    SDL_Renderer* renderer_;
    int width_, height_;
    SDL_Texture* target_ = nullptr;  // windowed only
    bool ok_ = true;
    Rect drawable_;            // the frame, or the part of it inside the clip rectangle
    ClippedGeometry clipped_;  // scratch for batches that reach beyond the drawable area
    // SDL's software rasteriser misdraws, or crashes on, large pictures reaching past the frame, so
    // software frames draw rectangles as copies or fills and clip the other triangles themselves.
    bool software_ = false;
    Blend blend_ = Blend::Alpha;
    std::vector<int> pendingIndices_;
};

}  // namespace eng
