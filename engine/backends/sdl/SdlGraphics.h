// The graphics device over an SDL renderer: frames are drawn straight into the renderer's output, its
// own surface (headless, software) or the window at its drawable size.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/backends/sdl/GeometryClip.h"
#include "engine/backends/sdl/QuadCopy.h"
#include "engine/backends/sdl/FrameDevice.h"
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

class SdlGraphics : public FrameDevice {
public:
    // `toWindow`: the renderer draws into a window, whose output size may change between frames.
    SdlGraphics(SDL_Renderer* renderer, int frameWidth, int frameHeight, bool toWindow);

    std::shared_ptr<Texture> loadTexture(const std::string& path, const std::string& name) override;
    std::shared_ptr<Texture> createTexture(const Image& image) override;
    void clear(Color4B color) override;
    void drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount) override;
    void setClip(std::optional<Rect> pixels) override;
    void setBlend(Blend blend) override;
    void present() override;

    Size outputSize() const override;
    void finish() override;
    Image readFrame() override;
    SDL_Renderer* renderer() const { return renderer_; }

private:
    void drawTriangles(SDL_Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount);
    void drawCopy(SDL_Texture* texture, int textureWidth, int textureHeight, const RectCopy& copy);
    void drawFill(const RectFill& fill);

    SDL_Renderer* renderer_;
    int width_, height_;  // output size
    bool toWindow_;
    Rect drawable_;            // the frame, or the part of it inside the clip rectangle
    ClippedGeometry clipped_;  // scratch for batches that reach beyond the drawable area
    // SDL's software rasteriser misdraws, or crashes on, large pictures reaching past the frame, so
    // software frames draw rectangles as copies or fills and clip the other triangles themselves.
    bool software_ = false;
    Blend blend_ = Blend::Alpha;
    std::vector<int> pendingIndices_;
};

}  // namespace eng
