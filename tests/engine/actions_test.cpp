// Actions: exact time carry through composites, call-backs once, reverse and clone, easing, waiting.
#include <gtest/gtest.h>

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "tests/engine/fakes/FakePlatform.h"
#include "tests/engine/probes.h"

using namespace eng;

namespace {
struct ActionsTest : ::testing::Test {
    fakes::FakeEngine engine;
    Scene* scene = new Scene;
    Node* node = scene->addChild(new Node);
    std::vector<unsigned long long> calls;

    void SetUp() override {
        probes::resetCounters();
        Director::instance().runWithScene(scene);
    }
    void ticks(int count, double dt) {
        for (int i = 0; i < count; ++i) Director::instance().tick(dt);
    }
    Call* mark() {
        return new Call([this] { calls.push_back(Director::instance().frameCount()); });
    }
};
}  // namespace

TEST_F(ActionsTest, SequenceCarriesLeftoverTimeIntoTheNextStep) {
    node->runAction(new Sequence({new MoveBy(0.5, {100, 0}), new MoveBy(0.5, {100, 0})}));
    const float expected[] = {60, 120, 180, 200};
    for (float x : expected) {
        ticks(1, 0.3);
        EXPECT_NEAR(node->position().x, x, 1e-3);
    }
    EXPECT_EQ(node->runningActionCount(), 0u);
}

TEST_F(ActionsTest, LongTimelinesHoldToTheFrame) {
    // The intro's shape: cues at 2, 6 and 12 s and the hand-over at 17.8 s.
    node->runAction(
        new Sequence({new Delay(2), mark(), new Delay(4), mark(), new Delay(6), mark(), new Delay(5.8), mark()}));
    // 200 steps of 0.089 s, 5.34 frames each: none may round up to a whole frame.
    std::vector<FiniteAction*> steps;
    for (int i = 0; i < 200; ++i) steps.push_back(new Delay(0.089));
    steps.push_back(mark());
    node->runAction(new Sequence(steps));
    ticks(1300, 1.0 / 60);
    EXPECT_EQ(calls, (std::vector<unsigned long long>{120, 360, 720, 1068, 1068}));
}

TEST_F(ActionsTest, RepeatForeverCarriesOvershootIntoTheNextCycle) {
    node->runAction(new RepeatForever(new Sequence({new Delay(0.25), mark()})));
    node->runAction(new RepeatForever(new RotateBy(1, 360)));
    ticks(10, 0.1);
    EXPECT_EQ(calls, (std::vector<unsigned long long>{3, 5, 8, 10}));
    ticks(2, 0.1);
    EXPECT_NEAR(node->rotation(), 360 * 1.2, 1e-2);
}

TEST_F(ActionsTest, CallsFireOnceWhenTheirTimeIsPassed) {
    node->runAction(new Sequence({mark(), mark(), new Delay(0.1), mark(), new Place({5, 6})}));
    node->runAction(mark());
    ticks(1, 1.0);
    ticks(5, 1.0);
    EXPECT_EQ(calls, (std::vector<unsigned long long>{1, 1, 1, 1}));
    EXPECT_EQ(node->position(), Vec2(5, 6));
    EXPECT_EQ(node->runningActionCount(), 0u);
}

TEST_F(ActionsTest, RepeatAndSpawnHandOnTheirLeftover) {
    node->runAction(new Repeat(new Sequence({new MoveBy(0.2, {10, 0}), mark()}), 3));
    ticks(2, 0.25);
    EXPECT_NEAR(node->position().x, 25, 1e-3);
    EXPECT_EQ(calls.size(), 2u);
    ticks(1, 0.25);
    EXPECT_NEAR(node->position().x, 30, 1e-3);
    EXPECT_EQ(calls.size(), 3u);

    Node* other = scene->addChild(new Node);
    other->runAction(
        new Sequence({new Spawn({new MoveBy(0.2, {10, 0}), new RotateBy(0.4, 40)}), new MoveBy(0.5, {0, 100})}));
    ticks(1, 0.3);
    EXPECT_NEAR(other->rotation(), 30, 1e-3);
    EXPECT_NEAR(other->position().x, 10, 1e-3);
    ticks(1, 0.3);
    EXPECT_NEAR(other->rotation(), 40, 1e-3);
    EXPECT_NEAR(other->position().y, 40, 1e-3);
}

TEST_F(ActionsTest, ReverseUndoesAndCloneStartsFresh) {
    auto* there = new Sequence({new MoveBy(1, {10, 0}), new RotateBy(1, 90), new Delay(0.5)});
    FiniteAction* back = there->reverse();
    ASSERT_NE(back, nullptr);
    FiniteAction* again = there->clone();
    node->runAction(new Sequence({there, back, again}));
    ticks(5, 1.0);
    EXPECT_NEAR(node->position().x, 0, 1e-3);
    EXPECT_NEAR(node->rotation(), 0, 1e-3);
    ticks(3, 1.0);
    EXPECT_NEAR(node->position().x, 10, 1e-3);
    EXPECT_NEAR(node->rotation(), 90, 1e-3);

    std::unique_ptr<Sequence> noWayBack(new Sequence({new MoveTo(1, {1, 1}), new MoveBy(1, {1, 1})}));
    EXPECT_EQ(noWayBack->reverse(), nullptr);
    std::unique_ptr<FiniteAction> fadeBack(FadeIn(1).reverse());
    node->setOpacity(200);
    node->runAction(fadeBack.release());
    ticks(1, 1.0);
    EXPECT_EQ(node->opacity(), 0);
}

TEST_F(ActionsTest, EasingBendsProgressAndEndsOnTarget) {
    struct Case {
        FiniteAction* action;
        float atHalf;
    } cases[] = {
        {new EaseSineInOut(new MoveTo(1, {100, 0})), 50},
        {new EaseIn(new MoveTo(1, {100, 0}), 2), 25},
        {new EaseBackIn(new MoveTo(1, {100, 0})), -8.7698f},
        {new EaseBounceOut(new MoveTo(1, {100, 0})), 76.5625f},
        {new EaseSineInOut(new Sequence({new MoveBy(0.5, {50, 0}), new MoveBy(0.5, {50, 0})})), 50},
    };
    for (const Case& c : cases) {
        Node* n = scene->addChild(new Node);
        n->runAction(c.action);
        ticks(1, 0.5);
        EXPECT_NEAR(n->position().x, c.atHalf, 1e-2);
        ticks(1, 0.5);
        EXPECT_NEAR(n->position().x, 100, 1e-3);
    }
}

TEST_F(ActionsTest, RotateToTurnsTheShortWayScaleAndFadeReachTheirValues) {
    node->setRotation(350);
    node->runAction(new RotateTo(1, 10));
    node->runAction(new ScaleTo(1, 2, 0.5f));
    node->runAction(new FadeTo(1, 55));
    ticks(1, 0.5);
    EXPECT_NEAR(node->rotation(), 360, 1e-3);
    EXPECT_NEAR(node->scaleX(), 1.5f, 1e-4);
    EXPECT_EQ(node->opacity(), 155);
    ticks(1, 0.5);
    EXPECT_EQ(node->rotation(), 10);
    EXPECT_EQ(node->scaleY(), 0.5f);
    EXPECT_EQ(node->opacity(), 55);
}

TEST_F(ActionsTest, CallBackMayStopItsSequenceOrRemoveItsNode) {
    node->runAction(new Sequence({mark(), new Call([this] { node->stopAllActions(); }), mark()}));
    ticks(1, 0.1);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(node->runningActionCount(), 0u);

    auto* doomed = scene->addChild(new probes::ProbeNode);
    bool aliveInside = false;
    doomed->runAction(new Sequence({new Delay(0.05), new Call([&] {
                                        doomed->removeFromParent();
                                        aliveInside = probes::destroyed == 0;
                                    }),
                                    new MoveBy(1, {1, 1})}));
    ticks(3, 0.1);  // the move after the call-back went with its node
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(probes::destroyed, 1);
}

TEST_F(ActionsTest, ActionsOfNodesNotRunningWait) {
    auto* later = new Node;
    later->runAction(new MoveBy(1, {60, 0}));
    ticks(30, 1.0 / 60);
    EXPECT_EQ(later->position().x, 0);
    EXPECT_EQ(later->runningActionCount(), 1u);
    scene->addChild(later);
    ticks(30, 1.0 / 60);
    EXPECT_NEAR(later->position().x, 30, 1e-3);
}

TEST_F(ActionsTest, AnimateShowsFramesInTurn) {
    engine.graphics.addImage("walk.png", 300, 100);
    auto* sprite = static_cast<Sprite*>(scene->addChild(new Sprite("walk.png", Rect(0, 0, 100, 100))));
    Animation walk;
    for (int i = 0; i < 3; ++i) walk.frames.push_back(SpriteFrame::fromFile("walk.png", Rect(100.0f * i, 0, 100, 100)));
    walk.delayPerFrame = 0.1;
    walk.loops = 2;
    sprite->runAction(new Animate(walk));
    const float expectedX[] = {100, 0, 100, 200};
    for (float x : expectedX) {
        ticks(1, 0.15);
        EXPECT_EQ(sprite->textureRect().origin.x, x);
    }
    EXPECT_EQ(sprite->texture(), walk.frames[0].texture);
}
