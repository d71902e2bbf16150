// Vector shapes drawn in the node's space: rectangle outlines of a given line width. The corners
// follow the node's full transform, so an outline frames its parent however that is scaled; the
// line width stays in design units, centred on the rectangle's edges, with mitred corners.
#pragma once

#include <vector>

#include "engine/scene/Node.h"

namespace eng {

class DrawNode : public Node {
public:
    explicit DrawNode(float lineWidth = 1);
    const char* kind() const override { return "DrawNode"; }
    // The outline of the rectangle with corners `from` and `to` (node space).
    void drawRect(Vec2 from, Vec2 to, Color4F color);
    void clear() { rects_.clear(); }
    void setLineWidth(float width) { lineWidth_ = width; }
    float lineWidth() const { return lineWidth_; }
    size_t rectCount() const { return rects_.size(); }
    void draw(Renderer& renderer, const Affine& world, float opacity) override;

private:
    struct RectShape {
        Vec2 from, to;
        Color4F color;
    };
    float lineWidth_;
    std::vector<RectShape> rects_;
};

}  // namespace eng
