// Scheduler: exact firing frames, repeat and delay, changes from inside callbacks.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "tests/engine/fakes/FakePlatform.h"
#include "tests/engine/probes.h"

namespace {

// A running node in a running scene, and the frames at which its callbacks fired.
struct SchedulerTest : ::testing::Test {
    fakes::FakeEngine engine;
    eng::Node* node = nullptr;
    std::vector<unsigned long long> fired;

    void SetUp() override {
        auto* scene = new eng::Scene;
        node = scene->addChild(new eng::Node);
        eng::Director::instance().runWithScene(scene);
    }
    eng::Node::ScheduleFn recorder() {
        return [this](float) { fired.push_back(eng::Director::instance().frameCount()); };
    }
};

}  // namespace

TEST_F(SchedulerTest, IntervalsFireOnTheExactFrame) {
    node->schedule(recorder(), 0.5f, "poll");
    engine.frames(91);
    EXPECT_EQ(fired, (std::vector<unsigned long long>{30, 60, 90}));
}

TEST_F(SchedulerTest, RepeatDelayOnceAndEveryFrame) {
    node->schedule(recorder(), 0.25f, 2, 1.0f, "repeat");
    engine.frames(200);
    EXPECT_EQ(fired, (std::vector<unsigned long long>{60, 75, 90}));
    EXPECT_FALSE(node->isScheduled("repeat"));

    fired.clear();
    node->scheduleOnce(recorder(), 0.1f, "once");
    engine.frames(20);
    EXPECT_EQ(fired, (std::vector<unsigned long long>{206}));

    fired.clear();
    node->schedule(recorder(), 0, "each");
    engine.frames(3);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleAndRescheduleThemselves) {
    int calls = 0;
    node->schedule(
        [&](float) {
            ++calls;
            node->unschedule("self");
        },
        0, "self");
    // Rescheduling its own key from inside replaces the timing; the new entry starts next tick.
    node->schedule(
        [&](float) {
            fired.push_back(eng::Director::instance().frameCount());
            node->schedule(recorder(), 0.5f, "again");
        },
        0.1f, 0, 0.1f, "again");
    engine.frames(40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fired, (std::vector<unsigned long long>{6, 36}));
    EXPECT_TRUE(node->isScheduled("again"));
    node->unscheduleAll();
    EXPECT_FALSE(node->isScheduled("again"));
}
