// Draw node: a rectangle outline is a hollow frame of the line width, centred on the rectangle's
// edges in design units, around the rectangle as the node's full transform places it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/FakePlatform.h"

using eng::Rect;
using eng::Vec2;

namespace {

struct Frame {
    Rect bounds;  // around every vertex, design units
    float area = 0;
    size_t triangles = 0;
    bool hollow = true;  // no triangle's centre lies inside the inner rectangle
};

// Reads the triangles back from frame pixels (y down) into design units.
Frame measure(const fakes::DrawCall& call, Rect inner) {
    Frame f;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    auto at = [&](int i) { return Vec2(call.vertices[i].x, 1920 - call.vertices[i].y); };
    for (size_t t = 0; t + 2 < call.indices.size(); t += 3) {
        const Vec2 a = at(call.indices[t]), b = at(call.indices[t + 1]), c = at(call.indices[t + 2]);
        f.area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        const Vec2 centre = (a + b + c) * (1.f / 3);
        if (centre.x > inner.minX() && centre.x < inner.maxX() && centre.y > inner.minY() && centre.y < inner.maxY())
            f.hollow = false;
        for (Vec2 p : {a, b, c}) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        ++f.triangles;
    }
    f.bounds = Rect(x0, y0, x1 - x0, y1 - y0);
    return f;
}

TEST(UiDrawNode, RectOutlineIsAFrameOfTheLineWidth) {
    struct Case {
        const char* name;
        Vec2 scale;
        Vec2 to;
        float width;
        Rect outer;  // world space
        float area;
    } cases[] = {
        {"unscaled", {1, 1}, {100, 50}, 2, {99, 99, 102, 52}, 102 * 52 - 98 * 48},
        {"thick", {1, 1}, {100, 50}, 10, {95, 95, 110, 60}, 110 * 60 - 90 * 40},
        // A cell scaled to its size: the frame follows, the line stays 2 units wide.
        {"scaled per axis", {2, 3}, {50, 20}, 2, {99, 99, 102, 62}, 102 * 62 - 98 * 58},
    };
    for (const Case& c : cases) {
        fakes::FakeEngine engine;
        auto* scene = new eng::Scene;
        auto* layer = new eng::Layer;
        layer->init();
        scene->addChild(layer);
        auto* outline = new eng::DrawNode(c.width);
        outline->setPosition(100, 100);
        outline->setScale(c.scale.x, c.scale.y);
        outline->setOpacity(51);
        outline->drawRect({0, 0}, c.to, {0, 0, 0, 1});
        layer->addChild(outline);
        eng::Director::instance().runWithScene(scene);
        eng::Renderer renderer(engine.graphics);
        eng::Director::instance().render(renderer);

        ASSERT_EQ(engine.graphics.calls.size(), 1u) << c.name;
        const fakes::DrawCall& call = engine.graphics.calls[0];
        const float h = c.width / 2;
        const Rect inner(c.outer.minX() + c.width, c.outer.minY() + c.width, c.outer.size.width - 2 * c.width,
                         c.outer.size.height - 2 * c.width);
        const Frame f = measure(call, inner);
        EXPECT_EQ(f.triangles, 8u) << c.name;
        EXPECT_NEAR(f.area, c.area, 0.05) << c.name;
        EXPECT_NEAR(f.bounds.minX(), c.outer.minX(), 1e-3) << c.name;
        EXPECT_NEAR(f.bounds.minY(), c.outer.minY(), 1e-3) << c.name;
        EXPECT_NEAR(f.bounds.maxX(), c.outer.maxX(), 1e-3) << c.name;
        EXPECT_NEAR(f.bounds.maxY(), c.outer.maxY(), 1e-3) << c.name;
        EXPECT_TRUE(f.hollow) << c.name;
        EXPECT_NEAR(f.bounds.minX() + h, 100, 1e-3) << c.name;  // centred on the edge
        EXPECT_EQ(call.texture, nullptr);
        EXPECT_EQ(call.vertices[0].a, 51) << c.name;
    }
}

}  // namespace
