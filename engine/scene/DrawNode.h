// Vector shapes drawn in the node's space: rectangle outlines of a given line width.
#pragma once

#include <vector>

#include "engine/scene/Node.h"

namespace eng {

class DrawNode : public Node {
public:
    explicit DrawNode(float lineWidth = 1);
    const char* kind() const override { return "DrawNode"; }
    void drawRect(Vec2 from, Vec2 to, Color4F color);
    void clear();
    float lineWidth() const { return lineWidth_; }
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
