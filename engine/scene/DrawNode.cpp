// Rectangle outlines as eight triangles between an outer and an inner contour, built in world space.
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace eng {
namespace {

Vec2 unit(Vec2 v) {
    const float length = v.length();
    return length > 0 ? v * (1 / length) : Vec2();
}

uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

}  // namespace

DrawNode::DrawNode(float lineWidth) : lineWidth_(lineWidth) {}

void DrawNode::drawRect(Vec2 from, Vec2 to, Color4F color) { rects_.push_back({from, to, color}); }

void DrawNode::draw(Renderer& renderer, const Affine& world, float opacity) {
    const float half = lineWidth_ / 2;
    if (half <= 0) return;
    std::vector<Vec2> points;
    for (const RectShape& r : rects_) {
        const Vec2 corners[4] = {world.apply(r.from), world.apply(Vec2(r.to.x, r.from.y)), world.apply(r.to),
                                 world.apply(Vec2(r.from.x, r.to.y))};
        Vec2 outer[4], inner[4];
        bool degenerate = false;
        for (int k = 0; k < 4; ++k) {
            // Unit vectors along the two edges leaving this corner; the contours lie `half` away
            // from both edge lines, along their bisector.
            const Vec2 e1 = unit(corners[(k + 1) % 4] - corners[k]);
            const Vec2 e2 = unit(corners[(k + 3) % 4] - corners[k]);
            const float sine = std::fabs(e1.x * e2.y - e1.y * e2.x);
            if (sine < 1e-6f) {
                degenerate = true;
                break;
            }
            const Vec2 d = (e1 + e2) * (half / sine);
            outer[k] = corners[k] - d;
            inner[k] = corners[k] + d;
        }
        if (degenerate) continue;
        points.clear();
        for (int k = 0; k < 4; ++k) {
            const int n = (k + 1) % 4;
            points.insert(points.end(), {outer[k], outer[n], inner[n], outer[k], inner[n], inner[k]});
        }
        const Color4B color{channel(r.color.r), channel(r.color.g), channel(r.color.b), channel(r.color.a * opacity)};
        renderer.drawTriangles(points, Affine::identity(), color);
    }
}

}  // namespace eng
