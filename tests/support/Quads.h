// Quads for the device tests: an upright quad over [x0, x1) x [y0, y1) in frame pixels, in one colour,
// showing the part of its texture from (u0, v0) to (u1, v1) (all of it unless told), as two
// triangles a-b-c and a-c-d from its top-left corner clockwise.
#pragma once

#include <array>

#include "engine/base/Types.h"
#include "engine/platform/GraphicsDevice.h"

namespace support {

struct TexelRange {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

inline constexpr eng::Color4B kWhite{255, 255, 255, 255};
inline constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

inline std::array<eng::Vertex, 4> quadVertices(float x0, float y0, float x1, float y1, eng::Color4B c = kWhite,
                                               TexelRange t = {}) {
    return {{{x0, y0, c.r, c.g, c.b, c.a, t.u0, t.v0},
             {x1, y0, c.r, c.g, c.b, c.a, t.u1, t.v0},
             {x1, y1, c.r, c.g, c.b, c.a, t.u1, t.v1},
             {x0, y1, c.r, c.g, c.b, c.a, t.u0, t.v1}}};
}

// The quad with `texture` (nullptr: untextured) in one geometry call.
inline void drawQuad(eng::GraphicsDevice& device, const eng::Texture* texture, float x0, float y0, float x1, float y1,
                     eng::Color4B c = kWhite, TexelRange t = {}) {
    const std::array<eng::Vertex, 4> v = quadVertices(x0, y0, x1, y1, c, t);
    device.drawGeometry(texture, v.data(), 4, kQuadIndices, 6);
}

}  // namespace support
