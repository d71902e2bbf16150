// A decoded image living on the graphics device. Created by the device, shared by sprites.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Types.h"

namespace eng {

class Texture {
public:
    virtual ~Texture() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    // The file name the game gave ("" for textures made from pixels, such as text).
    const std::string& name() const { return name_; }
    // Where the texture holds anything to see: the box around its pixels that are not fully
    // transparent, widened by one pixel (within the texture) so filtering at its edge is unchanged; in
    // texture pixels, top-left origin. Empty when every pixel is transparent. A quad draws only this part.
    const Rect& visibleBounds() const { return visible_; }
    // Every pixel fully opaque: drawn at full opacity, it covers what lies beneath.
    bool opaque() const { return opaque_; }

protected:
    Texture(int width, int height, std::string name)
        : width_(width), height_(height), name_(std::move(name)), visible_(0, 0, float(width), float(height)) {}
    // Takes the visible bounds and opacity from the alpha bytes: `alpha` points at the first pixel's,
    // `pixelStride` and `rowStride` in bytes. Devices call it once the pixels are known.
    void measureAlpha(const uint8_t* alpha, int pixelStride, int rowStride);

private:
    int width_, height_;
    std::string name_;
    Rect visible_;
    bool opaque_ = false;
};

}  // namespace eng
