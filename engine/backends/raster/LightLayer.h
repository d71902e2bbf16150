// The software frame's layer of added light: additive draws land in a small buffer at a fraction of
// the frame's resolution, which is then added to the frame as one filtered picture. Its pixels start
// opaque black and keep that alpha, so they hold the light as colour alone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/backends/raster/SpanRasterizer.h"

namespace eng {

class LightLayer {
public:
    // Opens the layer over `area` (frame pixels, within frameWidth x frameHeight) at `scale`; false
    // when nothing of it lies in the frame.
    bool begin(Rect area, float scale, int frameWidth, int frameHeight);
    bool open() const { return open_; }
    // Draws frame-pixel triangles into the layer (additive).
    void draw(const TexelSource* texture, const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
              FillCounts& counts);
    // Adds the `lit` parts of the layer to `frame` within `clip` and closes it.
    void end(const PixelBuffer& frame, PixelBox clip, const std::vector<Rect>& lit, FillCounts& counts);
    // Its light so far, width x height premultiplied pixels (rows top first), for a device that adds
    // it itself; and closing it without adding it.
    const std::vector<uint32_t>& light() const { return pixels_; }
    void close() { open_ = false; }
    // The parts of `lit` (frame pixels) that adding the layer back changes: runs of small cells whose
    // pixels the filter reaches light from; the cells without any left out.
    std::vector<Rect> inked(const std::vector<Rect>& lit);

private:
    PixelBuffer buffer() {
        PixelBuffer b;
        b.pixels = pixels_.data(), b.width = width_, b.height = height_;
        return b;
    }
    std::vector<uint32_t> pixels_;
    std::vector<InkSpan> ink_;
    std::vector<Vertex> mapped_, quads_;
    std::vector<int> indices_;
    std::vector<int> litCounts_;  // inked()'s counts of texels with light
    int width_ = 0, height_ = 0;
    float x0_ = 0, y0_ = 0, scale_ = 1;
    bool open_ = false;
};

// A layer's place: the whole frame pixels from (x, y) that `area` covers within a frameWidth x
// frameHeight frame, drawn at `scale` into width x height layer pixels; nothing when none lie inside.
struct LayerBox {
    float x, y;
    int width, height;
};
std::optional<LayerBox> layerBox(Rect area, float scale, int frameWidth, int frameHeight);

// White quads over `lit` (output pixels) sampling a layer drawn at `scale` from `origin` on, whose
// texture coordinates are layer pixels times `perTexel`, appended to `vertices` and `indices`.
void layerQuads(const std::vector<Rect>& lit, Vec2 origin, float scale, Vec2 perTexel, std::vector<Vertex>& vertices,
                std::vector<int>& indices);

}  // namespace eng
