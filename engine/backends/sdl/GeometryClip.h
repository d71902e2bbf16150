// Clips triangles to the drawable part of the frame before they reach SDL. SDL's software rasteriser
// misplaces texture coordinates, and can write out of bounds, for triangles that reach beyond its
// target, so nothing it draws may leave the frame.
#pragma once

#include <vector>

#include "engine/base/Types.h"
#include "engine/platform/GraphicsDevice.h"

namespace eng {

struct ClippedGeometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};

// False when every vertex already lies inside `bounds` (draw the input as it is). Otherwise fills
// `out` with the parts of the triangles inside `bounds`, colours and texture coordinates interpolated.
bool clipTriangles(const Vertex* vertices, int vertexCount, const int* indices, int indexCount, const Rect& bounds,
                   ClippedGeometry& out);

}  // namespace eng
