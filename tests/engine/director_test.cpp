// Director: running scenes, deferred destruction, the last replace of a tick, waiting nodes, animation.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "tests/engine/fakes/FakePlatform.h"
#include "tests/engine/probes.h"

using eng::Director;

namespace {
struct DirectorTest : ::testing::Test {
    fakes::FakeEngine engine;
    Director& director = Director::instance();
    void SetUp() override { probes::resetCounters(); }
};
}  // namespace

TEST_F(DirectorTest, FirstSceneRunsAtOnceAndIsLogged) {
    probes::ProbeLayer* layer = nullptr;
    director.runWithScene(probes::sceneWith(&layer));
    EXPECT_EQ(director.runningScene(), layer->parent());
    EXPECT_TRUE(layer->isRunning());
    auto scenes = engine.events("scene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].dump(),
              R"({"t":0,"kind":"scene","op":"run","to":"ProbeLayer","transition":"none","duration":0})");
}

TEST_F(DirectorTest, RemovalInsideOwnCallbackIsDeferredToTheEndOfTheTick) {
    eng::Scene* scene = probes::sceneWith();
    auto* node = scene->addChild(new probes::ProbeNode);
    director.runWithScene(scene);
    int calls = 0;
    bool aliveInside = false;
    // The schedule repeats for ever: destroying its node must take it away.
    node->schedule(
        [&](float) {
            ++calls;
            node->removeFromParent();
            aliveInside = probes::destroyed == 0 && !node->isRunning() && node->parent() == nullptr;
        },
        0, "leave");
    engine.frames(3);
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(probes::destroyed, 1);
    EXPECT_EQ(scene->childCount(), 1u);
}

TEST_F(DirectorTest, RemovedNodeAddedBackInTheSameTickSurvives) {
    eng::Scene* scene = probes::sceneWith();
    auto* node = scene->addChild(new probes::ProbeNode);
    director.runWithScene(scene);
    node->removeFromParent();
    scene->children()[0]->addChild(node);
    engine.frames(1);
    EXPECT_EQ(probes::destroyed, 0);
    EXPECT_TRUE(node->isRunning());
}

TEST_F(DirectorTest, TwoReplacesInOneTickKeepTheLast) {
    probes::ProbeLayer* first = nullptr;
    director.runWithScene(probes::sceneWith(&first));
    eng::Scene* last = nullptr;
    first->scheduleOnce(
        [&](float) {
            director.replaceScene(probes::sceneWith<probes::ProbeLayer>());
            last = probes::sceneWith<probes::OtherLayer>();
            director.replaceScene(last);
        },
        0, "go");
    engine.frames(1);
    EXPECT_EQ(director.runningScene(), last);
    EXPECT_EQ(director.sceneStack().size(), 1u);
    EXPECT_EQ(probes::destroyed, 2);  // the first scene's layer and the dropped one's
    auto scenes = engine.events("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["op"].asString(), "replace");
    EXPECT_EQ(scenes[1]["to"].asString(), "OtherLayer");
    EXPECT_NEAR(scenes[1]["t"].asNumber(), 1.0 / 60, 1e-12);
}

TEST_F(DirectorTest, ReplaceBetweenTicksTakesEffectAtTheStartOfTheNext) {
    director.runWithScene(probes::sceneWith());
    probes::ProbeLayer* next = nullptr;
    director.replaceScene(probes::sceneWith(&next));
    EXPECT_FALSE(next->isRunning());
    int ticks = 0;
    next->schedule([&](float) { ++ticks; }, 0, "count");
    engine.frames(1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(probes::destroyed, 1);
}

TEST_F(DirectorTest, SchedulesOfNodesNotYetRunningWait) {
    eng::Scene* scene = probes::sceneWith();
    director.runWithScene(scene);
    auto* node = new eng::Node;
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0.5f, "wait");
    engine.frames(60);
    EXPECT_EQ(calls, 0);
    scene->addChild(node);
    engine.frames(29);
    EXPECT_EQ(calls, 0);
    engine.frames(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(DirectorTest, StoppedAnimationTicksNothing) {
    eng::Scene* scene = probes::sceneWith();
    director.runWithScene(scene);
    int calls = 0;
    scene->schedule([&](float) { ++calls; }, 0, "each");
    engine.frames(2);
    director.stopAnimation();
    engine.frames(10);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(director.frameCount(), 2u);
    EXPECT_NEAR(director.time(), 2.0 / 60, 1e-12);
    director.startAnimation();
    engine.frames(1);
    EXPECT_EQ(calls, 3);
    auto ops = engine.events("director");
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0]["op"].asString(), "stopAnimation");
    EXPECT_EQ(ops[1]["op"].asString(), "startAnimation");
}

TEST_F(DirectorTest, KeysReachRunningLayersWithKeyboardEnabled) {
    probes::ProbeLayer* deaf = nullptr;
    eng::Scene* scene = probes::sceneWith(&deaf);
    auto* listening = static_cast<probes::ProbeLayer*>(scene->addChild(new probes::ProbeLayer));
    listening->setKeyboardEnabled(true);
    director.handleKeyReleased(eng::KeyCode::Back);
    director.runWithScene(scene);
    director.handleKeyReleased(eng::KeyCode::Back);
    EXPECT_EQ(deaf->keys, 0);
    EXPECT_EQ(listening->keys, 1);
}

TEST_F(DirectorTest, ResetDestroysEverything) {
    director.runWithScene(probes::sceneWith());
    director.replaceScene(probes::sceneWith());
    auto* orphan = new probes::ProbeNode;
    director.runningScene()->addChild(orphan);
    orphan->removeFromParent();
    director.reset();
    EXPECT_EQ(probes::destroyed, 3);
    EXPECT_EQ(director.runningScene(), nullptr);
    EXPECT_EQ(director.time(), 0);
}

// A new scene whose pictures are still on their way waits, while the scene before it goes on, until
// they are in or for kMaxHeldTicks at most; going back to a scene beneath is never held.
TEST_F(DirectorTest, ANewSceneWaitsForItsPicturesAFewTicksAtMost) {
    eng::Scene* first = probes::sceneWith();
    director.runWithScene(first);
    engine.graphics.decodingNow = true;
    eng::Scene* second = probes::sceneWith();
    director.replaceScene(second);
    engine.frames(5);
    EXPECT_EQ(director.runningScene(), first) << "shown before its pictures are in";
    EXPECT_TRUE(first->isRunning());
    engine.graphics.decodingNow = false;
    engine.frames(1);
    EXPECT_EQ(director.runningScene(), second);

    engine.graphics.decodingNow = true;  // and stays so: a picture that takes too long
    eng::Scene* third = probes::sceneWith();
    director.pushScene(third);
    engine.frames(int(Director::kMaxHeldTicks) - 1);
    EXPECT_EQ(director.runningScene(), second);
    engine.frames(1);
    EXPECT_EQ(director.runningScene(), third) << "held for good";
    director.popScene();
    engine.frames(1);
    EXPECT_EQ(director.runningScene(), second) << "a pop shows a scene already built";
    EXPECT_EQ(engine.events("scene").size(), 4u);
}
