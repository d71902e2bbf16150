// Rectangle detection for quads, in frame pixels.
#include "engine/backends/sdl/QuadCopy.h"

#include <cmath>

namespace eng {

namespace {

bool sameColour(const Vertex& p, const Vertex& q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; }

}  // namespace

bool quadAsRectFill(const Vertex* vertices, const int* indices, RectFill& out) {
    if (indices[3] != indices[0] || indices[4] != indices[2]) return false;
    const Vertex* corner[4] = {&vertices[indices[0]], &vertices[indices[1]], &vertices[indices[2]],
                               &vertices[indices[5]]};
    float x0 = corner[0]->x, x1 = x0, y0 = corner[0]->y, y1 = y0;
    for (const Vertex* c : corner) {
        if (!sameColour(*c, *corner[0])) return false;
        x0 = std::fmin(x0, c->x), x1 = std::fmax(x1, c->x);
        y0 = std::fmin(y0, c->y), y1 = std::fmax(y1, c->y);
    }
    // Opposite corners (a and c, b and d) must be opposite corners of the box.
    auto onCorner = [&](const Vertex* c) { return (c->x == x0 || c->x == x1) && (c->y == y0 || c->y == y1); };
    for (const Vertex* c : corner)
        if (!onCorner(c)) return false;
    if (corner[0]->x == corner[2]->x || corner[0]->y == corner[2]->y) return false;
    if (corner[1]->x == corner[3]->x || corner[1]->y == corner[3]->y) return false;
    out = {x0, y0, x1, y1, corner[0]->r, corner[0]->g, corner[0]->b, corner[0]->a};
    return true;
}

bool quadAsRectCopy(const Vertex* vertices, const int* indices, RectCopy& out) {
    if (indices[3] != indices[0] || indices[4] != indices[2]) return false;
    const Vertex* corner[4] = {&vertices[indices[0]], &vertices[indices[1]], &vertices[indices[2]],
                               &vertices[indices[5]]};
    for (const Vertex* c : corner)
        if (!sameColour(*c, *corner[0])) return false;

    float u0 = corner[0]->u, u1 = u0, v0 = corner[0]->v, v1 = v0;
    for (const Vertex* c : corner) {
        u0 = std::fmin(u0, c->u), u1 = std::fmax(u1, c->u);
        v0 = std::fmin(v0, c->v), v1 = std::fmax(v1, c->v);
    }
    if (u1 <= u0 || v1 <= v0) return false;
    // The corners that show the texture's top-left (p), top-right (q) and bottom-left (s) pixels.
    const Vertex *p = nullptr, *q = nullptr, *s = nullptr, *t = nullptr;
    for (const Vertex* c : corner) {
        bool left = c->u == u0, right = c->u == u1, top = c->v == v0, bottom = c->v == v1;
        if (!(left || right) || !(top || bottom)) return false;
        (left ? (top ? p : s) : (top ? q : t)) = c;
    }
    if (!p || !q || !s || !t) return false;

    float ex = q->x - p->x, ey = q->y - p->y;  // along the texture's rows
    float fx = s->x - p->x, fy = s->y - p->y;  // down the texture's columns
    float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
    if (w < 1e-3f || h < 1e-3f) return false;
    if (std::fabs(ex * fx + ey * fy) > 1e-3f * w * h) return false;  // skewed
    if (std::fabs(p->x + ex + fx - t->x) > 0.05f || std::fabs(p->y + ey + fy - t->y) > 0.05f) return false;

    double angle = std::atan2(ey, ex);
    // The copy's own y axis, turned with it; the texture's columns run along it or against it.
    double yx = -std::sin(angle), yy = std::cos(angle);
    out.flipVertical = fx * yx + fy * yy < 0;
    out.angle = angle * 180.0 / M_PI;
    out.centerX = p->x + (ex + fx) / 2;
    out.centerY = p->y + (ey + fy) / 2;
    out.width = w;
    out.height = h;
    out.u0 = u0, out.v0 = v0, out.u1 = u1, out.v1 = v1;
    out.r = p->r, out.g = p->g, out.b = p->b, out.a = p->a;
    return true;
}

}  // namespace eng
