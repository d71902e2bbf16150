// Visible bounds, opacity and shape of a texture, measured once from its alpha.
#include "engine/platform/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/platform/ShapeBook.h"

namespace eng {
namespace {
// The side of the cells by which the ink is found for the fan of wedges, in pixels.
constexpr int kShapeCell = 4;
}  // namespace

void Texture::measureAlpha(const uint8_t* alpha, int pixelStride, int rowStride, int reach) {
    shape_ = {};
    shapeKey_ = 0;
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    // The extremes of x + y and x - y over the inked pixels' corners, for the shape: along a row they
    // lie at its first and last inked pixels.
    Diagonals diagonals;
    InkedCells cells;
    cells.columns = (width_ + kShapeCell - 1) / kShapeCell, cells.rows = (height_ + kShapeCell - 1) / kShapeCell;
    cells.inked.assign(static_cast<size_t>(cells.columns) * cells.rows, 0);
    bool opaque = true;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = alpha + static_cast<std::ptrdiff_t>(y) * rowStride;
        uint8_t* cellRow = cells.inked.data() + static_cast<size_t>(y / kShapeCell) * cells.columns;
        int first = -1, last = -1;
        for (int x = 0; x < width_; ++x) {
            uint8_t a = row[static_cast<std::ptrdiff_t>(x) * pixelStride];
            opaque = opaque && a == 255;
            if (a == 0) continue;
            if (first < 0) first = x;
            last = x;
            cellRow[x / kShapeCell] = 1;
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
    if (opaque_) return;
    shapeKey_ = keyOf(diagonals, cells, reach);
    shape_ = ShapeBook::instance().shapeOf(name_, reach, shapeKey_,
                                           [&] { return measureShape(diagonals, cells, reach); });
}

uint64_t Texture::keyOf(const Diagonals& d, const InkedCells& cells, int reach) const {
    // FNV-1a over every input of the measure, as bytes.
    uint64_t key = 0xcbf29ce484222325u;
    const auto add = [&](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) key = (key ^ bytes[i]) * 0x100000001b3u;
    };
    const int32_t numbers[] = {int32_t(kShapeRevision), width_, height_, reach};
    const float edges[] = {visible_.minX(), visible_.minY(), visible_.maxX(), visible_.maxY(),
                           d.sumLow,        d.sumHigh,       d.diffLow,       d.diffHigh};
    add(numbers, sizeof numbers);
    add(edges, sizeof edges);
    add(cells.inked.data(), cells.inked.size());
    return key;
}

void Texture::markOpaque() {
    opaque_ = width_ > 0 && height_ > 0;
    visible_ = Rect(0, 0, float(width_), float(height_));
    shape_ = {};
    shapeKey_ = 0;
}

namespace {
// Sectors of the turn around the middle that the fan's wedges are made of, and the widest wedge, a
// quarter turn.
constexpr int kSectors = 256;
constexpr int kWidestWedge = kSectors / 4;
// What the pixels along a triangle's edges cost, per pixel of edge: the blocks the edge crosses are
// shaded whole though only partly covered.
constexpr float kEdgeFill = 2;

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

std::vector<Vec2> withinBox(std::vector<Vec2> polygon, const Rect& box) {
    polygon = clipped(polygon, -1, 0, -box.minX());
    polygon = clipped(polygon, 1, 0, box.maxX());
    polygon = clipped(polygon, 0, -1, -box.minY());
    return clipped(polygon, 0, 1, box.maxY());
}

float distance(Vec2 p, Vec2 q) { return std::hypot(q.x - p.x, q.y - p.y); }

// Triangles as a fan over convex polygons, and what they cost to fill.
struct Triangles {
    Texture::Shape shape;
    float cost = 0;
    void addPolygon(const std::vector<Vec2>& polygon) {
        if (polygon.size() < 3) return;
        const int base = static_cast<int>(shape.points.size());
        shape.points.insert(shape.points.end(), polygon.begin(), polygon.end());
        for (int i = 1; i + 1 < int(polygon.size()); ++i) {
            const Vec2 a = polygon[0], b = polygon[size_t(i)], c = polygon[size_t(i) + 1];
            const float area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
            shape.area += area;
            cost += area + kTriangleFill + kEdgeFill * (distance(a, b) + distance(b, c) + distance(c, a));
            shape.triangles.insert(shape.triangles.end(), {base, base + i, base + i + 1});
        }
    }
};

// An angle around the middle as a number from 0 to 4 (a quarter turn each), growing with the angle:
// cheaper than the angle itself, and all that sorting points into sectors needs.
float turnOf(float dx, float dy) {
    const float p = dx / (std::fabs(dx) + std::fabs(dy));
    return dy < 0 ? 3 + p : 1 - p;
}

// The unit direction at `turn`.
Vec2 directionAt(float turn) {
    Vec2 d;
    if (turn < 1) d = {1 - turn, turn};
    else if (turn < 2) d = {1 - turn, 2 - turn};
    else if (turn < 3) d = {turn - 3, 2 - turn};
    else d = {turn - 3, turn - 4};
    const float length = std::hypot(d.x, d.y);
    return {d.x / length, d.y / length};
}

// The inked cells, grown by `reach`, seen from `middle`: for each sector of the turn, how far out
// any of them lies.
std::vector<float> radiiAround(Vec2 middle, const std::vector<uint8_t>& inked, int columns, int rows, int reach) {
    std::vector<float> radius(kSectors, 0);
    const auto sectorOf = [](float turn) { return std::min(kSectors - 1, static_cast<int>(turn * (kSectors / 4.0f))); };
    const auto reachOut = [&](int from, int to, float r) {
        for (int k = from; k <= to; ++k) radius[size_t(k)] = std::max(radius[size_t(k)], r);
    };
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            if (!inked[size_t(row) * columns + column]) continue;
            const float x0 = float(column * kShapeCell - reach) - middle.x, x1 = x0 + float(kShapeCell + 2 * reach);
            const float y0 = float(row * kShapeCell - reach) - middle.y, y1 = y0 + float(kShapeCell + 2 * reach);
            const float far = std::hypot(std::max(-x0, x1), std::max(-y0, y1));
            if (x0 <= 0 && x1 >= 0 && y0 <= 0 && y1 >= 0) {
                reachOut(0, kSectors - 1, far);
                continue;
            }
            // The sectors between its corners' turns; across the turn's start, from both ends.
            float low = 4, high = 0, belowHalf = 0, aboveHalf = 4;
            for (Vec2 c : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x0, y1}, Vec2{x1, y1}}) {
                const float t = turnOf(c.x, c.y);
                low = std::min(low, t), high = std::max(high, t);
                if (t < 2) belowHalf = std::max(belowHalf, t);
                else aboveHalf = std::min(aboveHalf, t);
            }
            if (high - low <= 2) {
                reachOut(sectorOf(low), sectorOf(high), far);
            } else {
                reachOut(0, sectorOf(belowHalf), far);
                reachOut(sectorOf(aboveHalf), kSectors - 1, far);
            }
        }
    return radius;
}

// The wedges around `middle` that hold every sector out to its radius at least fill cost: each a
// triangle from the middle whose far edge clears the sector's arc, within `box`.
Triangles wedgesAround(Vec2 middle, const std::vector<float>& radius, const Rect& box) {
    std::vector<Vec2> edge(kSectors);
    for (int k = 0; k < kSectors; ++k) edge[size_t(k)] = directionAt(4.0f * k / kSectors);
    // Wedges start from the sector nearest the middle, likely a gap between rays.
    const int start = int(std::min_element(radius.begin(), radius.end()) - radius.begin());
    const auto sector = [&](int i) { return (start + i) % kSectors; };
    // The far corners of the wedge over sectors [from, to) of the ordered turn, at its radius.
    const auto corners = [&](int from, int to, float r, Vec2& a, Vec2& b) {
        const Vec2 u = edge[size_t(sector(from))], v = edge[size_t(sector(to))];
        const float tip = r / std::sqrt((1 + u.x * v.x + u.y * v.y) / 2);  // the chord's distance is r
        a = {middle.x + tip * u.x, middle.y + tip * u.y}, b = {middle.x + tip * v.x, middle.y + tip * v.y};
    };
    std::vector<float> best(kSectors + 1, 0);
    std::vector<int> from(kSectors + 1, 0);
    for (int n = 1; n <= kSectors; ++n) {
        best[size_t(n)] = -1;
        float r = 0;
        for (int m = n - 1; m >= std::max(0, n - kWidestWedge); --m) {
            r = std::max(r, radius[size_t(sector(m))]);
            float cost = 0;
            if (r > 0) {
                Vec2 a, b;
                corners(m, n, r, a, b);
                const float area = std::fabs((a.x - middle.x) * (b.y - middle.y) - (a.y - middle.y) * (b.x - middle.x)) / 2;
                cost = area + kTriangleFill + kEdgeFill * (distance(middle, a) + distance(a, b) + distance(b, middle));
            }
            if (best[size_t(n)] < 0 || best[size_t(m)] + cost < best[size_t(n)])
                best[size_t(n)] = best[size_t(m)] + cost, from[size_t(n)] = m;
        }
    }
    Triangles wedges;
    for (int n = kSectors; n > 0; n = from[size_t(n)]) {
        const int m = from[size_t(n)];
        float r = 0;
        for (int i = m; i < n; ++i) r = std::max(r, radius[size_t(sector(i))]);
        if (r <= 0) continue;
        Vec2 a, b;
        corners(m, n, r, a, b);
        wedges.addPolygon(withinBox({middle, a, b}, box));
    }
    return wedges;
}
}  // namespace

Texture::Shape Texture::measureShape(const Diagonals& d, const InkedCells& cells, int reach) const {
    // The visible bounds with their corners cut along both diagonals: a convex octagon at most.
    const float x0 = visible_.minX(), y0 = visible_.minY(), x1 = visible_.maxX(), y1 = visible_.maxY();
    std::vector<Vec2> polygon = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Widened by the reach in both axes, a diagonal moves by twice the reach.
    const float widen = 2.0f * float(reach);
    polygon = clipped(polygon, -1, -1, -(d.sumLow - widen));
    polygon = clipped(polygon, 1, 1, d.sumHigh + widen);
    polygon = clipped(polygon, -1, 1, -(d.diffLow - widen));
    polygon = clipped(polygon, 1, -1, d.diffHigh + widen);
    Triangles octagon;
    if (polygon.size() >= 5) octagon.addPolygon(polygon);  // fewer sides: no corner cut
    // Around the middle of the bounds, where rays and halos start.
    const Vec2 middle{(x0 + x1) / 2, (y0 + y1) / 2};
    Triangles fan = wedgesAround(middle, radiiAround(middle, cells.inked, cells.columns, cells.rows, reach), visible_);
    // The fan where it costs less than the octagon, and than the bounds themselves, drawn as large as
    // the texture is; else the octagon, whose worth at the size drawn the renderer judges.
    Triangles box;
    box.addPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    const bool fanPays = !fan.shape.triangles.empty() && fan.cost < box.cost &&
                         (octagon.shape.triangles.empty() || fan.cost < octagon.cost);
    return fanPays ? std::move(fan.shape) : std::move(octagon.shape);
}

}  // namespace eng
