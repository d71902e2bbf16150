// Sutherland-Hodgman clipping of each triangle against the four edges of a rectangle.
#include "engine/backends/sdl/GeometryClip.h"

#include <cmath>

namespace eng {

namespace {

// Points on the border count as inside, matching the >= 0 test in clipEdge, so geometry that just
// touches the bounds is not clipped.
bool inside(const Vertex& v, const Rect& r) {
    return v.x >= r.minX() && v.x <= r.maxX() && v.y >= r.minY() && v.y <= r.maxY();
}

// With t in 0..1 the result stays between a and b, so it fits a byte; 0 and 255 at 0.5 give 128.
uint8_t mix(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::lround(a + (static_cast<float>(b) - a) * t));
}

Vertex between(const Vertex& a, const Vertex& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, mix(a.r, b.r, t), mix(a.g, b.g, t),
            mix(a.b, b.b, t),      mix(a.a, b.a, t),      a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// Keeps the part of `polygon` where side(v) >= 0; side is linear along an edge.
template <class Side>
void clipEdge(std::vector<Vertex>& polygon, Side side) {
    std::vector<Vertex> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vertex& a = polygon[i];
        const Vertex& b = polygon[(i + 1) % polygon.size()];
        float sa = side(a), sb = side(b);
        if (sa >= 0) kept.push_back(a);
        // The signs differ here, so sa - sb cannot be zero. Distances 3 and -1 cut the edge at t =
        // 3 / 4.
        if ((sa >= 0) != (sb >= 0)) kept.push_back(between(a, b, sa / (sa - sb)));
    }
    polygon.swap(kept);
}

}  // namespace

bool clipTriangles(const Vertex* vertices, int vertexCount, const int* indices, int indexCount, const Rect& bounds,
                   ClippedGeometry& out) {
    // Every vertex is tested, even one no index uses; on false, `out` keeps its old contents.
    bool allInside = true;
    for (int i = 0; i < vertexCount && allInside; ++i) allInside = inside(vertices[i], bounds);
    if (allInside) return false;

    out.vertices.clear();
    out.indices.clear();
    std::vector<Vertex> polygon;
    for (int t = 0; t + 2 < indexCount; t += 3) {
        polygon = {vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]};
        // Each pass clips what the last one left, and an emptied polygon passes through the rest
        // unchanged.
        clipEdge(polygon, [&](const Vertex& v) { return v.x - bounds.minX(); });
        clipEdge(polygon, [&](const Vertex& v) { return bounds.maxX() - v.x; });
        clipEdge(polygon, [&](const Vertex& v) { return v.y - bounds.minY(); });
        clipEdge(polygon, [&](const Vertex& v) { return bounds.maxY() - v.y; });
        if (polygon.size() < 3) continue;
        int base = static_cast<int>(out.vertices.size());
        out.vertices.insert(out.vertices.end(), polygon.begin(), polygon.end());
        // Clipping keeps the polygon convex, so a fan from its first vertex covers it: five
        // vertices give triangles 0-1-2, 0-2-3 and 0-3-4.
        for (int k = 1; k + 1 < static_cast<int>(polygon.size()); ++k) {
            out.indices.push_back(base);
            out.indices.push_back(base + k);
            out.indices.push_back(base + k + 1);
        }
    }
    return true;
}

}  // namespace eng
