// Visible bounds and opacity of a texture, measured once from its alpha.
#include "engine/render/Texture.h"

#include <algorithm>
#include <cstddef>

namespace eng {

void Texture::measureAlpha(const uint8_t* alpha, int pixelStride, int rowStride) {
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    bool opaque = true;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = alpha + static_cast<std::ptrdiff_t>(y) * rowStride;
        int first = -1, last = -1;
        for (int x = 0; x < width_; ++x) {
            uint8_t a = row[static_cast<std::ptrdiff_t>(x) * pixelStride];
            opaque = opaque && a == 255;
            if (a == 0) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        x0 = std::min(x0, first), x1 = std::max(x1, last);
        y0 = std::min(y0, y), y1 = y;
    }
    opaque_ = opaque && width_ > 0 && height_ > 0;
    if (x1 < 0) {
        visible_ = Rect();
        return;
    }
    x0 = std::max(0, x0 - 1), y0 = std::max(0, y0 - 1);
    x1 = std::min(width_, x1 + 2), y1 = std::min(height_, y1 + 2);
    visible_ = Rect(float(x0), float(y0), float(x1 - x0), float(y1 - y0));
}

}  // namespace eng
