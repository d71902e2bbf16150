// The CPU's triangle filler for software frames: batches of textured or coloured triangles drawn
// span by span into a premultiplied ARGB8888 frame, with normal or additive blending, inside a clip
// box. A quad (two triangles a-b-c, a-c-d on one affine mapping) is filled as one polygon.
//
// Coverage: a pixel is drawn when its centre lies inside, left and top edges inclusive, right and
// bottom exclusive, so triangles sharing an edge never overlap or leave a gap.
// Sampling: a texture drawn at unit scale, unturned, is copied texel for texel (rounded to whole
// pixels, opaque rows as plain copies); any other mapping samples bilinearly, clamped to the edge.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/platform/GraphicsDevice.h"

namespace eng {

// Pixels as 0xAARRGGBB words, colour premultiplied by alpha.
struct PixelBuffer {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    // When set, every pixel the draw reaches holds this colour, not yet written: it is read from here.
    std::optional<uint32_t> under;
};

// The columns of a texture row holding any texel that is not fully transparent; first > last: none.
struct InkSpan {
    int first, last;
};

struct TexelSource {
    const uint32_t* pixels = nullptr;  // premultiplied, rows of `width`
    int width = 0, height = 0;
    bool opaque = false;
    const InkSpan* ink = nullptr;  // one a row, or nullptr: every column may show
};

// Pixels written by kind since the counts were last reset (benchmarks compare them with a plain loop).
struct FillCounts {
    uint64_t copied = 0;   // opaque pixels stored as they are
    uint64_t blended = 0;  // pixels combined with the frame
};

// A box in whole pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Draws the triangles of `indices` (three per triangle) into `frame` within `clip` (already inside the
// frame); `texture` null: untextured.
void rasterize(const PixelBuffer& frame, PixelBox clip, const TexelSource* texture, Blend blend, const Vertex* vertices,
               int vertexCount, const int* indices, int indexCount, FillCounts& counts);

// The premultiplied word of a straight RGBA colour.
uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

}  // namespace eng
