// Texels premultiplied once at creation, with each row's inked columns for skipping clear runs.
#include "engine/backends/raster/SoftwareTexture.h"

#include <algorithm>

namespace eng {

SoftwareTexture::SoftwareTexture(const uint8_t* pixels, int pitch, int width, int height, std::string name)
    : Texture(width, height, std::move(name)) {
    fill(pixels, pitch);
}

void SoftwareTexture::fill(const uint8_t* pixels, int pitch) {
    const int w = width(), h = height();
    texels_.assign(static_cast<size_t>(w) * h, 0);
    ink_.assign(static_cast<size_t>(h), {w, -1});
    if (!pixels) {
        const uint8_t clear = 0;
        measureAlpha(&clear, 0, 0);
        return;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = pixels + static_cast<size_t>(y) * pitch;
        uint32_t* out = texels_.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x, p += 4) {
            out[x] = premultiply(p[0], p[1], p[2], p[3]);
            if (p[3] == 0) continue;
            ink_[y].first = std::min(ink_[y].first, x);
            ink_[y].last = x;
        }
    }
    measureAlpha(pixels + 3, 4, pitch);
}

}  // namespace eng
