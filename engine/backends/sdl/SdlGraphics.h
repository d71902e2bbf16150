// The graphics device over SDL's hardware renderer, for windows (software frames are SoftwareGraphics).
// Every frame is drawn into a target of the frame size: the renderer's own output, or a target texture
// that present() shows scaled to fit the window. Between frames the window is the renderer's target,
// so SDL reports pointer and finger positions in plain window coordinates.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/backends/sdl/FrameGraphics.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/Texture.h"

namespace eng {

class SdlTexture : public Texture {
public:
    SdlTexture(SDL_Texture* texture, int width, int height, std::string name);
    ~SdlTexture() override;
    SDL_Texture* sdl() const { return texture_; }
    // Measures the visible bounds from RGBA pixels (`pitch` bytes a row).
    void measure(const void* rgba, int pitch) { measureAlpha(static_cast<const uint8_t*>(rgba) + 3, 4, pitch); }

private:
    SDL_Texture* texture_;
};

class SdlGraphics : public FrameGraphics {
public:
    // `toWindow`: frames go through a target texture and present() shows it in the window.
    SdlGraphics(SDL_Renderer* renderer, int frameWidth, int frameHeight, bool toWindow);
    ~SdlGraphics() override;
    bool ok() const { return ok_; }

    std::shared_ptr<Texture> loadTexture(const std::string& path, const std::string& name, std::string& why) override;
    std::shared_ptr<Texture> createTexture(const Image& image) override;
    void clear(Color4B color) override;
    void drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount) override;
    void setClip(std::optional<Rect> pixels) override;
    void setBlend(Blend blend) override;
    void present() override;

    Image readFrame() override;
    SDL_Rect frameRectInWindow() const override;
    void finish() override { SDL_RenderFlush(renderer_); }
    SDL_Renderer* renderer() const { return renderer_; }

private:
    void useFrameTarget();
    std::shared_ptr<Texture> createTexture(const void* rgba, int pitch, int width, int height, const std::string& name);

    SDL_Renderer* renderer_;
    int width_, height_;
    SDL_Texture* target_ = nullptr;  // windowed only
    bool ok_ = true;
    Blend blend_ = Blend::Alpha;
};

}  // namespace eng
