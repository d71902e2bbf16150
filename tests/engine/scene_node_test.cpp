// Nodes: geometry, identity, look and draw order.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "tests/engine/fakes/FakePlatform.h"
#include "tests/engine/probes.h"

using eng::Node;
using eng::Rect;
using eng::Vec2;

namespace {

void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

void expectNear(Rect actual, Rect expected) {
    expectNear(actual.origin, expected.origin);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
}

}  // namespace

TEST(Node, BoundingBoxFollowsAnchorScaleAndRotation) {
    struct Case {
        Vec2 anchor;
        float scaleX, scaleY, rotation;
        Rect expected;
    } cases[] = {
        {{0.5f, 0.5f}, 1, 1, 0, {150, 275, 100, 50}},
        {{0, 0}, 2, 3, 0, {200, 300, 200, 150}},
        {{0.5f, 0.5f}, 1, 1, 90, {175, 250, 50, 100}},
        {{1, 1}, -1, -1, 0, {200, 300, 100, 50}},
        {{0, 0}, 1, 1, 45, {200, 300 - 100 * 0.70710678f, 150 * 0.70710678f, 150 * 0.70710678f}},
    };
    for (const Case& c : cases) {
        Node n;
        n.setContentSize({100, 50});
        n.setPosition(200, 300);
        n.setAnchor(c.anchor);
        n.setScale(c.scaleX, c.scaleY);
        n.setRotation(c.rotation);
        SCOPED_TRACE(c.rotation);
        expectNear(n.boundingBox(), c.expected);
    }
}

TEST(Node, WorldConversionComposesRotationAndNonUniformScale) {
    fakes::FakeEngine engine;
    auto* parent = new Node;
    parent->setPosition(100, 100);
    parent->setScale(2, 1);
    parent->setRotation(90);  // clockwise: (x, y) -> (y, -x)
    auto* child = parent->addChild(new Node);
    child->setPosition(10, 0);
    child->setScale(1, 3);
    expectNear(child->toWorld({1, 1}), {103, 78});
    expectNear(child->toLocal({103, 78}), {1, 1});
    expectNear(parent->toWorld({10, 0}), {100, 80});
    delete parent;
}

TEST(Node, LookupByTagAndNameAndUserValue) {
    fakes::FakeEngine engine;
    Node root;
    Node* a = root.addChild(new Node, 0, 7);
    Node* b = root.addChild(new Node, 0, std::string("door"));
    Node* c = root.addChild(new Node, 0, 7);
    b->setUserValue(12);
    EXPECT_EQ(root.childByTag(7), a);
    EXPECT_EQ(root.childByName("door"), b);
    EXPECT_EQ(root.childByTag(8), nullptr);
    EXPECT_EQ(root.childByName("window"), nullptr);
    EXPECT_EQ(b->userValue(), 12);
    EXPECT_EQ(c->parent(), &root);
    EXPECT_EQ(root.childCount(), 3u);
}

TEST(Node, DrawOrderIsZThenArrivalNegativeBeforeOwnContent) {
    fakes::FakeEngine engine;
    probes::resetCounters();
    auto* scene = new eng::Scene;
    auto* parent = scene->addChild(new probes::ProbeNode("parent"));
    Node* a = parent->addChild(new probes::ProbeNode("a"), 0);
    parent->addChild(new probes::ProbeNode("b"), -1);
    parent->addChild(new probes::ProbeNode("c"), 1);
    parent->addChild(new probes::ProbeNode("d"), 0);
    parent->addChild(new probes::ProbeNode("e"), -1);
    eng::Director::instance().runWithScene(scene);
    eng::Renderer renderer(engine.graphics);
    eng::Director::instance().render(renderer);
    EXPECT_EQ(probes::drawn, (std::vector<std::string>{"b", "e", "parent", "a", "d", "c"}));

    // Reordering counts as a new arrival among equals; an invisible subtree is skipped.
    a->setLocalZOrder(0);
    parent->children()[0]->setVisible(false);  // "b"
    probes::drawn.clear();
    eng::Director::instance().render(renderer);
    EXPECT_EQ(probes::drawn, (std::vector<std::string>{"e", "parent", "d", "a", "c"}));
}

TEST(Node, OpacityCascadesAndVisibilityInTree) {
    Node root;
    Node* mid = root.addChild(new Node);
    Node* leaf = mid->addChild(new Node);
    root.setOpacity(128);
    leaf->setOpacity(51);
    EXPECT_NEAR(leaf->displayedOpacity(), 128 / 255.0 * 51 / 255.0, 1e-6);
    mid->setVisible(false);
    EXPECT_TRUE(leaf->isVisible());
    EXPECT_FALSE(leaf->isVisibleInTree());
    delete root.children()[0];
    EXPECT_EQ(root.childCount(), 0u);
}

TEST(Node, ClassNameDropsTheNamespace) {
    fakes::FakeEngine engine;
    probes::ProbeLayer layer;
    eng::Scene scene;
    EXPECT_EQ(layer.className(), "ProbeLayer");
    EXPECT_EQ(scene.className(), "Scene");
    EXPECT_STREQ(layer.kind(), "Layer");
}
