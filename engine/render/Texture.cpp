// Visible bounds, opacity and shape of a texture, measured once from its alpha.
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace eng {

void Texture::measureAlpha(const uint8_t* alpha, int pixelStride, int rowStride, int reach) {
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    // The extremes of x + y and x - y over the inked pixels' corners, for the shape: along a row they
    // lie at its first and last inked pixels.
    Diagonals diagonals;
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
        diagonals.sumLow = std::min(diagonals.sumLow, float(first + y));
        diagonals.sumHigh = std::max(diagonals.sumHigh, float(last + y + 2));
        diagonals.diffLow = std::min(diagonals.diffLow, float(first - y - 1));
        diagonals.diffHigh = std::max(diagonals.diffHigh, float(last - y + 1));
    }
    opaque_ = opaque && width_ > 0 && height_ > 0;
    if (x1 < 0) {
        visible_ = Rect();
        return;
    }
    x0 = std::max(0, x0 - 1), y0 = std::max(0, y0 - 1);
    x1 = std::min(width_, x1 + 2), y1 = std::min(height_, y1 + 2);
    visible_ = Rect(float(x0), float(y0), float(x1 - x0), float(y1 - y0));
    if (!opaque_) measureShape(diagonals, reach);
}

void Texture::markOpaque() {
    opaque_ = width_ > 0 && height_ > 0;
    visible_ = Rect(0, 0, float(width_), float(height_));
    shape_ = {};
}

namespace {
// The part of the convex polygon `in` where a * x + b * y <= c.
std::vector<Vec2> clipped(const std::vector<Vec2>& in, float a, float b, float c) {
    std::vector<Vec2> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Vec2 p = in[i], q = in[(i + 1) % in.size()];
        const float fp = a * p.x + b * p.y - c, fq = a * q.x + b * q.y - c;
        if (fp <= 0) out.push_back(p);
        if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
            const float t = fp / (fp - fq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    return out;
}
}  // namespace

void Texture::measureShape(const Diagonals& d, int reach) {
    shape_ = {};
    // The visible bounds with their corners cut along both diagonals: a convex octagon at most.
    const float x0 = visible_.minX(), y0 = visible_.minY(), x1 = visible_.maxX(), y1 = visible_.maxY();
    std::vector<Vec2> polygon = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Widened by the reach in both axes, a diagonal moves by twice the reach.
    const float widen = 2.0f * float(reach);
    polygon = clipped(polygon, -1, -1, -(d.sumLow - widen));
    polygon = clipped(polygon, 1, 1, d.sumHigh + widen);
    polygon = clipped(polygon, -1, 1, -(d.diffLow - widen));
    polygon = clipped(polygon, 1, -1, d.diffHigh + widen);
    if (polygon.size() < 5) return;  // no corner cut
    float area = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 p = polygon[i], q = polygon[(i + 1) % polygon.size()];
        area += p.x * q.y - q.x * p.y;
    }
    shape_.area = std::fabs(area) / 2;
    shape_.points = std::move(polygon);
    for (int i = 1; i + 1 < int(shape_.points.size()); ++i)
        shape_.triangles.insert(shape_.triangles.end(), {0, i, i + 1});
}

}  // namespace eng
