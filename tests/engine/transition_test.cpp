// Scene changes through transitions, push and pop.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "tests/engine/fakes/FakePlatform.h"
#include "tests/engine/probes.h"

using namespace eng;

namespace {
// Steps a fake engine through scene changes and checks at chosen frames what runs, what is drawn
// and what has been destroyed. A change requested from the director takes effect at the next tick,
// so the tests make a request, advance some frames and then look. A frame lasts 1/60 s, so a
// transition of one second spans 60 of them. Each scene built here holds a single probe, so the
// destroyed counter counts scenes; content finds that probe again through the fixed layout of
// scene, layer, probe.
struct TransitionTest : ::testing::Test {
    fakes::FakeEngine engine;
    Director& director = Director::instance();
    Renderer renderer{engine.graphics};

    void SetUp() override { probes::resetCounters(); }
    // A scene with a full-screen colour layer holding a probe that logs its draws as `label`.
    Scene* scene(const std::string& label) {
        auto* s = new Scene;
        auto* layer = new LayerColor;
        layer->initWithColor({10, 20, 30, 255});
        s->addChild(layer)->addChild(new probes::ProbeNode(label));
        return s;
    }
    Node* content(Scene* s) { return s->children()[0]->children()[0]; }
    void draw() {
        // Probes append their labels, so without clearing, a second draw in the same test would
        // still show the scenes of the first.
        probes::drawn.clear();
        director.render(renderer);
    }
};
}  // namespace

TEST_F(TransitionTest, IncomingSceneRunsFromTheStartAndTouchesWaitForTheEnd) {
    Scene* old = scene("old");
    director.runWithScene(old);
    Scene* next = scene("next");
    int calls = 0;
    content(next)->schedule([&](float) { ++calls; }, 0.25f, "count");
    bool asked = false;
    TouchListener l;
    l.onBegan = [&](Touch&) { return asked = true; };
    // The listener sits on the incoming scene, which already runs during the fade, so when it is
    // not asked below, the transition is what holds the touch back.
    director.touches().add(l, next);

    director.replaceScene(next, Transition::fade(0.5));
    engine.frames(1);
    EXPECT_TRUE(director.isInTransition());
    EXPECT_EQ(director.runningScene(), next);
    EXPECT_TRUE(content(next)->isRunning());
    EXPECT_FALSE(content(old)->isRunning());
    director.touches().dispatch(TouchPhase::Began, 0, {10, 10});
    EXPECT_FALSE(asked);

    // With the frame above this makes 15, or 0.25 s: one interval of the schedule and half of the
    // fade, so the old scene must still exist.
    engine.frames(14);
    EXPECT_EQ(calls, 1);  // 15 frames in, counted from the tick that started the transition
    EXPECT_EQ(probes::destroyed, 0);
    // Frame 30 completes the 0.5 s, which ends the fade and destroys the old scene.
    engine.frames(15);
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(probes::destroyed, 1);
    EXPECT_EQ(director.sceneStack(), std::vector<Scene*>{next});
    director.touches().dispatch(TouchPhase::Began, 0, {10, 10});
    EXPECT_TRUE(asked);

    auto scenes = engine.events("scene");
    // The first event comes from runWithScene, so index 1 is the replacement. Its "to" field
    // carries the type of the layer inside the scene.
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["transition"].asString(), "fade");
    EXPECT_EQ(scenes[1]["duration"].asNumber(), 0.5);
    EXPECT_EQ(scenes[1]["to"].asString(), "LayerColor");
}

TEST_F(TransitionTest, FadeGoesThroughBlack) {
    director.runWithScene(scene("old"));
    director.replaceScene(scene("next"), Transition::fade(1));
    engine.frames(15);  // a quarter through: a change asked between ticks starts with the next
    draw();
    EXPECT_EQ(probes::drawn, std::vector<std::string>{"old"});
    // The overlay is drawn last, so its vertices close the last call. A quarter through, its alpha
    // is half way up to 255, about 128; at three quarters it is half way down again, so the same
    // value is expected over the other scene.
    const Vertex& overlay = engine.graphics.calls.back().vertices.back();
    EXPECT_EQ(overlay.r + overlay.g + overlay.b, 0);
    EXPECT_NEAR(overlay.a, 128, 2);
    engine.frames(30);  // three quarters
    draw();
    EXPECT_EQ(probes::drawn, std::vector<std::string>{"next"});
    EXPECT_NEAR(engine.graphics.calls.back().vertices.back().a, 128, 2);
}

TEST_F(TransitionTest, SlidesBringTheNewSceneInFromTheirEdge) {
    // The frame is 1080 x 1920 with y running down, so a scene at rest has its bottom-left corner
    // at (0, 1920). Half way, a slide from the right is still 540 px off in x, one from the top
    // has the corner 960 px higher, at 960, and one from the bottom has it 960 px lower, at 2880.
    struct Case {
        Transition transition;
        Vec2 pixel;  // bottom-left corner of the incoming scene half way, in frame pixels
    } cases[] = {
        {Transition::slideFromRight(1), {540, 1920}},
        {Transition::slideFromLeft(1), {-540, 1920}},
        {Transition::slideFromTop(1), {0, 960}},
        {Transition::slideFromBottom(1), {0, 2880}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transition.name());
        // The previous case stops half way, after 30 of its 60 frames, so its unfinished
        // transition must be dropped before the next one starts.
        director.reset();
        director.runWithScene(scene("old"));
        director.replaceScene(scene("next"), c.transition);
        engine.frames(30);
        draw();
        EXPECT_EQ(probes::drawn, (std::vector<std::string>{"old", "next"}));
        // Each layer is a quad of four vertices beginning at its bottom-left corner. Vertices 0 to
        // 3 are the old scene, which stays in place, and 4 to 7 the new one, drawn over it.
        const auto& vertices = engine.graphics.calls[0].vertices;  // both colour layers, one batch
        ASSERT_EQ(vertices.size(), 8u);
        EXPECT_NEAR(vertices[0].x, 0, 1e-3);
        EXPECT_NEAR(vertices[4].x, c.pixel.x, 1e-2);
        EXPECT_NEAR(vertices[4].y, c.pixel.y, 1e-2);
    }
}

TEST_F(TransitionTest, PushPausesTheSceneBeneathUntilPop) {
    Scene* stage = scene("stage");
    director.runWithScene(stage);
    int ticks = 0;
    // An interval of 0 fires on every frame, so the counter tells in how many frames the stage was
    // running.
    content(stage)->schedule([&](float) { ++ticks; }, 0, "count");
    bool asked = false;
    TouchListener l;
    l.onBegan = [&](Touch&) { return asked = true; };
    director.touches().add(l, content(stage));

    Scene* options = scene("options");
    director.pushScene(options, Transition::fade(0.5));
    // 40 frames outlast the 30 of the fade, so the checks below see the settled state: the stage
    // is kept on the stack but neither ticks, draws nor hears touches.
    engine.frames(40);
    EXPECT_EQ(ticks, 0);  // paused from the first tick after the request
    EXPECT_EQ(director.sceneStack(), (std::vector<Scene*>{stage, options}));
    EXPECT_FALSE(content(stage)->isRunning());
    director.touches().dispatch(TouchPhase::Began, 0, {1, 1});
    EXPECT_FALSE(asked);
    draw();
    EXPECT_EQ(probes::drawn, std::vector<std::string>{"options"});

    director.popScene();
    // Without a transition the pop is complete within the first frame, and the stage's schedule
    // already fires in it, so 2 frames give 2 ticks. The popped scene is destroyed, and the
    // listener added before the push answers again without being added anew.
    engine.frames(2);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(director.sceneStack(), std::vector<Scene*>{stage});
    EXPECT_EQ(probes::destroyed, 1);
    director.touches().dispatch(TouchPhase::Began, 0, {1, 1});
    EXPECT_TRUE(asked);

    auto scenes = engine.events("scene");
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(scenes[1]["op"].asString(), "push");
    EXPECT_EQ(scenes[2]["op"].asString(), "pop");
    EXPECT_EQ(scenes[2]["transition"].asString(), "none");

    director.popScene();  // nothing beneath: logged and ignored
    engine.frames(1);
    EXPECT_EQ(director.runningScene(), stage);
}

TEST_F(TransitionTest, ChangeDuringATransitionEndsItFirst) {
    director.runWithScene(scene("a"));
    director.replaceScene(scene("b"), Transition::slideFromTop(1));
    engine.frames(10);
    Scene* c = scene("c");
    // At this point "b" is 10 frames into its 60-frame slide. That slide is ended first, so "b"
    // becomes the outgoing scene of the fade and "a" is no longer needed.
    director.replaceScene(c, Transition::fade(1));
    engine.frames(1);
    EXPECT_EQ(probes::destroyed, 1);  // "a", at once
    EXPECT_EQ(director.currentTransition().kind, Transition::Kind::Fade);
    // These bring the count since the request to 61 frames, past the 60 of the fade, so "b" is
    // destroyed as well.
    engine.frames(60);
    EXPECT_EQ(probes::destroyed, 2);
    EXPECT_EQ(director.sceneStack(), std::vector<Scene*>{c});
}
