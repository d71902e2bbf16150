// The span rasteriser's light layer for the OpenGL ES 2 device, and its light as rows to send up.
#include "engine/backends/gles2/GlCpuLayer.h"

#include <algorithm>

#include "engine/backends/gles2/GlTexture.h"

namespace eng {

bool GlCpuLayer::takes(const GlTexture* texture) const { return layer_.open() && (!texture || texture->cpu()); }

void GlCpuLayer::draw(const GlTexture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount) {
    const TexelSource source = texture ? texture->cpu()->source() : TexelSource{};
    FillCounts unread;  // the software device's fill counts; this device has its own measures
    layer_.draw(texture ? &source : nullptr, vertices, vertexCount, indices, indexCount, unread);
}

void GlCpuLayer::end(GlLayer& layer, int targetWidth, int targetHeight, bool drawn) {
    if (layer_.open() && drawn) {
        // Its light as RGBA rows with the target's cleared border.
        const int w = std::min(layer.width + 1, targetWidth), h = std::min(layer.height + 1, targetHeight);
        layer.uploadWidth = w, layer.uploadHeight = h;
        layer.texels.assign(static_cast<size_t>(w) * h * 4, 0);
        const std::vector<uint32_t>& light = layer_.light();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* out = &layer.texels[(static_cast<size_t>(y) * w + x) * 4];
                const uint32_t p = x < layer.width && y < layer.height ? light[size_t(y) * layer.width + x] : 0;
                out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p), out[3] = 255;
            }
    }
    layer_.close();
}

}  // namespace eng
