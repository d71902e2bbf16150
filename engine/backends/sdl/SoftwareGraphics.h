// The graphics device for frames drawn by the CPU: headless runs, shots, and windows where no OpenGL
// renderer can be had. The frame is our own buffer of premultiplied ARGB8888 words, drawn by the span
// rasteriser; SDL decodes images, writes PNGs and, in a window, shows the frame on the window's surface.
// A PNG or JPEG picture is read for its size when loaded and decoded when a frame first draws it, so
// a picture nothing draws (every picture of a headless run without shots) holds no pixels.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backends/raster/LightLayer.h"
#include "engine/backends/raster/SoftwareTexture.h"
#include "engine/backends/raster/SpanRasterizer.h"
#include "engine/backends/sdl/FrameGraphics.h"
#include "engine/platform/Texture.h"

namespace eng {

class SoftwareGraphics : public FrameGraphics {
public:
    // `window`: present() shows each frame in it, scaled to fit; nullptr: offscreen.
    SoftwareGraphics(int frameWidth, int frameHeight, SDL_Window* window = nullptr);
    ~SoftwareGraphics() override;
    SoftwareGraphics(const SoftwareGraphics&) = delete;
    SoftwareGraphics& operator=(const SoftwareGraphics&) = delete;

    std::shared_ptr<Texture> loadTexture(const std::string& path, const std::string& name, std::string& why) override;
    std::shared_ptr<Texture> createTexture(const Image& image) override;
    void clear(Color4B color) override;
    void drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount) override;
    void setClip(std::optional<Rect> pixels) override;
    void setBlend(Blend blend) override;
    void present() override;
    bool beginLightLayer(Rect area, float scale) override { return layer_.begin(area, scale, width_, height_); }
    void endLightLayer(const std::vector<Rect>& lit) override;

    Image readFrame() override;
    SDL_Rect frameRectInWindow() const override;
    // Pixels written since the last clear, by kind.
    const FillCounts& fillCounts() const { return counts_; }

private:
    // A picture read for its size only gets its pixels when it is first drawn.
    void giveWaitingPixels(const Texture* texture);
    // Writes the pending background colour over the frame.
    void settleFill();
    // Whether the first quad of a draw is one colour over the whole frame, unclipped, blended normally.
    bool coversFrame(const Vertex* vertices, int vertexCount, const int* indices, int indexCount) const;

    int width_, height_;
    std::vector<uint32_t> frame_;
    std::optional<uint32_t> pendingFill_;  // the colour of every pixel, not yet written
    PixelBox clip_;
    Blend blend_ = Blend::Alpha;
    FillCounts counts_;
    LightLayer layer_;
    SDL_Window* window_;
    SDL_Surface* frameSurface_ = nullptr;  // windowed: the frame as an SDL surface, for the scaled blit
    struct Waiting {
        std::weak_ptr<SoftwareTexture> texture;
        std::string path;
    };
    std::vector<Waiting> waiting_;  // pictures not drawn yet, their pixels still in their files
};

}  // namespace eng
