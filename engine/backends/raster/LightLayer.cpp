// Layer of added light for software frames: drawn by the span rasteriser, added back through it.
#include "engine/backends/raster/LightLayer.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
constexpr uint32_t kDark = 0xff000000u;  // no light yet: opaque black
// The side, in frame pixels, of the cells by which inked() finds the light.
constexpr float kInkCell = 16;
}  // namespace

std::optional<LayerBox> layerBox(Rect area, float scale, int frameWidth, int frameHeight) {
    const float x0 = std::max(0.f, std::floor(area.minX())), y0 = std::max(0.f, std::floor(area.minY()));
    const float x1 = std::min(float(frameWidth), std::ceil(area.maxX()));
    const float y1 = std::min(float(frameHeight), std::ceil(area.maxY()));
    if (!(scale > 0) || x1 <= x0 || y1 <= y0) return std::nullopt;
    return LayerBox{x0, y0, static_cast<int>(std::ceil((x1 - x0) * scale)),
                    static_cast<int>(std::ceil((y1 - y0) * scale))};
}

std::vector<Rect> LightLayer::inked(const std::vector<Rect>& lit) {
    // How many texels hold light in each rectangle from the layer's corner: any block's count from four.
    const int w = width_ + 1;
    litCounts_.assign(static_cast<size_t>(w) * (height_ + 1), 0);
    for (int y = 0; y < height_; ++y) {
        int run = 0;
        for (int x = 0; x < width_; ++x) {
            run += (pixels_[static_cast<size_t>(y) * width_ + x] & 0xffffffu) != 0;
            litCounts_[size_t(y + 1) * w + x + 1] = litCounts_[size_t(y) * w + x + 1] + run;
        }
    }
    const auto litIn = [&](int x0, int y0, int x1, int y1) {  // texels [x0, x1] x [y0, y1], clamped
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width_ - 1), y1 = std::min(y1, height_ - 1);
        if (x0 > x1 || y0 > y1) return false;
        const auto at = [&](int x, int y) { return litCounts_[size_t(y) * w + x]; };
        return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0) > 0;
    };
    // A frame pixel samples the layer at its centre, filtered over the two nearest texels each way, so
    // the pixels from a to b (their centres a + 1/2 to b - 1/2) read the texels from
    // floor((a + 1/2 - origin) * scale - 1/2) to floor((b - 1/2 - origin) * scale + 1/2); one more each
    // way for the filter's rounding.
    const auto first = [&](float a, float origin) { return int(std::floor((a + 0.5f - origin) * scale_ - 0.5f)) - 1; };
    const auto last = [&](float b, float origin) { return int(std::floor((b - 0.5f - origin) * scale_ + 0.5f)) + 1; };
    std::vector<Rect> parts;
    for (const Rect& r : lit) {
        for (float y = r.minY(); y < r.maxY(); y += kInkCell) {
            const float y1 = std::min(r.maxY(), y + kInkCell);
            const int ty0 = first(y, y0_), ty1 = last(y1, y0_);
            float from = -1;  // where the run of cells with light began, if one is open
            for (float x = r.minX(); x < r.maxX(); x += kInkCell) {
                const float x1 = std::min(r.maxX(), x + kInkCell);
                const bool light = litIn(first(x, x0_), ty0, last(x1, x0_), ty1);
                if (light && from < 0) from = x;
                if (!light && from >= 0) parts.push_back(Rect(from, y, x - from, y1 - y)), from = -1;
            }
            if (from >= 0) parts.push_back(Rect(from, y, r.maxX() - from, y1 - y));
        }
    }
    return parts;
}

bool LightLayer::begin(Rect area, float scale, int frameWidth, int frameHeight) {
    open_ = false;
    const std::optional<LayerBox> box = layerBox(area, scale, frameWidth, frameHeight);
    if (!box) return false;
    width_ = box->width, height_ = box->height;
    x0_ = box->x, y0_ = box->y, scale_ = scale;
    pixels_.assign(static_cast<size_t>(width_) * height_, kDark);
    open_ = true;
    return true;
}

void LightLayer::draw(const TexelSource* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount, FillCounts& counts) {
    mapped_.assign(vertices, vertices + std::max(vertexCount, 0));
    for (Vertex& v : mapped_) {
        v.x = (v.x - x0_) * scale_;
        v.y = (v.y - y0_) * scale_;
    }
    rasterize(buffer(), {0, 0, width_, height_}, texture, Blend::Additive, mapped_.data(), vertexCount, indices,
              indexCount, counts);
}

void layerQuads(const std::vector<Rect>& lit, Vec2 origin, float scale, Vec2 perTexel, std::vector<Vertex>& vertices,
                std::vector<int>& indices) {
    for (const Rect& r : lit) {
        const int base = static_cast<int>(vertices.size());
        const auto corner = [&](float x, float y) {
            vertices.push_back(
                {x, y, 255, 255, 255, 255, (x - origin.x) * scale * perTexel.x, (y - origin.y) * scale * perTexel.y});
        };
        corner(r.minX(), r.minY()), corner(r.maxX(), r.minY()), corner(r.maxX(), r.maxY()), corner(r.minX(), r.maxY());
        for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
    }
}

void LightLayer::end(const PixelBuffer& frame, PixelBox clip, const std::vector<Rect>& lit, FillCounts& counts) {
    if (!open_) return;
    open_ = false;
    // The columns of each row that hold any light: the rest would add nothing.
    ink_.assign(static_cast<size_t>(height_), {width_, -1});
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            if ((row[x] & 0xffffffu) == 0) continue;
            ink_[y].first = std::min(ink_[y].first, x);
            ink_[y].last = x;
        }
    }
    TexelSource source;
    source.pixels = pixels_.data(), source.width = width_, source.height = height_, source.ink = ink_.data();
    quads_.clear();
    indices_.clear();
    layerQuads(lit, {x0_, y0_}, scale_, {1.f / width_, 1.f / height_}, quads_, indices_);
    rasterize(frame, clip, &source, Blend::Additive, quads_.data(), static_cast<int>(quads_.size()), indices_.data(),
              static_cast<int>(indices_.size()), counts);
}

}  // namespace eng
