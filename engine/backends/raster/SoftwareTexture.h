// A texture kept on the CPU for the span rasteriser: premultiplied words and the inked columns of
// each row. The software device draws with it; the OpenGL ES 2 device keeps one for light layers it
// draws on the CPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/backends/raster/SpanRasterizer.h"
#include "engine/platform/Texture.h"

namespace eng {

class SoftwareTexture : public Texture {
public:
    // `pixels`: straight RGBA bytes, `pitch` bytes a row.
    SoftwareTexture(const uint8_t* pixels, int pitch, int width, int height, std::string name);
    // Its size alone, for a picture decoded when it is first drawn: fill() gives the pixels.
    SoftwareTexture(int width, int height, std::string name) : Texture(width, height, std::move(name)) {}
    // Takes the pixels (as the first constructor), or none to see when `pixels` is nullptr.
    void fill(const uint8_t* pixels, int pitch);
    bool filled() const { return !ink_.empty() || height() <= 0; }
    TexelSource source() const { return {texels_.data(), width(), height(), opaque(), ink_.data()}; }

private:
    std::vector<uint32_t> texels_;  // premultiplied 0xAARRGGBB
    std::vector<InkSpan> ink_;      // per row
};

}  // namespace eng
