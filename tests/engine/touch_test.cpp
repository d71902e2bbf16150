// Touch dispatch: scene-graph priority, swallowing, claimants per finger, safe removal, running only.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "tests/engine/fakes/FakePlatform.h"
#include "tests/engine/probes.h"

using namespace eng;

namespace {
// Sends touches through the director's dispatcher and compares the calls its listeners received
// with an expected log. SetUp makes an empty scene the running one, tests hang boxes in it, and
// each box's listener appends to the shared log when the dispatcher calls it. A began callback
// that returns true claims that finger, and the later phases go to its claimants. Tests that need
// other behaviour overwrite callbacks through the pointer returned by listen or by the
// dispatcher's add, before they send the touch.
struct TouchTest : ::testing::Test {
    fakes::FakeEngine engine;
    Director& director = Director::instance();
    Scene* scene = new Scene;
    std::vector<std::string> log;

    void SetUp() override {
        probes::resetCounters();
        director.runWithScene(scene);
    }
    // A 100 x 100 node at `origin` whose listener claims touches inside it and logs every event.
    Node* box(Node* parent, const std::string& name, Vec2 origin, int z = 0, bool swallow = false) {
        Node* n = parent->addChild(new probes::ProbeNode, z);
        n->setContentSize({100, 100});
        n->setPosition(origin);
        listen(n, name, swallow);
        return n;
    }
    TouchListener* listen(Node* n, const std::string& name, bool swallow) {
        TouchListener l;
        l.swallow = swallow;
        // Logged before the hit test, so a began entry means the listener was asked, not that it
        // claimed the touch. The bounding box is in the parent's space, which is why the location
        // goes through the parent's toLocal and why the node needs a parent.
        l.onBegan = [this, n, name](Touch& t) {
            log.push_back("began " + name);
            return n->boundingBox().containsPoint(n->parent()->toLocal(t.location));
        };
        l.onMoved = [this, name](Touch& t) { log.push_back("moved " + name + " " + std::to_string(t.id)); };
        l.onEnded = [this, name](Touch& t) { log.push_back("ended " + name + " " + std::to_string(t.id)); };
        l.onCancelled = [this, name](Touch&) { log.push_back("cancelled " + name); };
        return director.touches().add(l, n);
    }
    void touch(TouchPhase phase, Vec2 at, int id = 0) { director.touches().dispatch(phase, id, at); }
};
using Log = std::vector<std::string>;
}  // namespace

TEST_F(TouchTest, TopMostIsAskedFirstAndSwallowingStopsTheTouch) {
    Node* a = box(scene, "a", {0, 0});
    box(a, "under", {0, 0}, -1);  // drawn before a
    box(scene, "b", {0, 0}, 1);
    box(scene, "elsewhere", {500, 500}, 2);
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {60, 60});
    touch(TouchPhase::Ended, {60, 60});
    // The box "elsewhere" has the highest z and is asked first, but it spans 500 to 600 and
    // declines, so it gets no moved or ended entry. The other three claim in the order they were
    // asked, and the later phases reach them in that same order.
    EXPECT_EQ(log, (Log{"began elsewhere", "began b", "began a", "began under", "moved b 0", "moved a 0",
                        "moved under 0", "ended b 0", "ended a 0", "ended under 0"}));

    log.clear();
    // At z 3 the lid comes before the box at z 2 as well, and its swallowing claim keeps the four
    // older boxes from being asked at all.
    box(scene, "lid", {0, 0}, 3, true);
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Ended, {50, 50});
    EXPECT_EQ(log, (Log{"began lid", "ended lid 0"}));
}

TEST_F(TouchTest, FingersAreTrackedByIdAndOnlyClaimantsHearTheRest) {
    box(scene, "left", {0, 0}, 0, true);
    box(scene, "right", {200, 0}, 0, true);
    Vec2 seenStart, seenPrevious;
    // Child 1 is "right", so the spy shares that node. Its onEnded from listen still logs, so the
    // missing "ended spy" entry also shows that a listener that declined is left out.
    TouchListener* spy = listen(scene->children()[1], "spy", false);
    spy->onBegan = [](Touch&) { return false; };
    spy->onMoved = [&](Touch& t) { seenStart = t.startLocation, seenPrevious = t.previousLocation; };
    // Finger 0 lies outside "right", which declines, and "left" claims it. Finger 1 lands inside
    // "right", which swallows it, so the second "began right" is not followed by a "began left".
    touch(TouchPhase::Began, {10, 10}, 0);
    touch(TouchPhase::Began, {210, 10}, 1);
    touch(TouchPhase::Moved, {220, 20}, 1);
    touch(TouchPhase::Moved, {15, 15}, 0);
    touch(TouchPhase::Ended, {230, 20}, 1);
    touch(TouchPhase::Moved, {240, 20}, 1);  // finger 1 has ended: nobody hears it
    touch(TouchPhase::Cancelled, {15, 15}, 0);
    // "right" arrived last, so it is on top and asked first about both fingers.
    EXPECT_EQ(log, (Log{"began right", "began left", "began right", "moved right 1", "moved left 0", "ended right 1",
                        "cancelled left"}));
    EXPECT_EQ(seenStart, Vec2());  // the spy declined, so it heard no move
}

TEST_F(TouchTest, TouchCarriesStartAndPreviousLocations) {
    Touch last;
    TouchListener l;
    l.onBegan = [](Touch&) { return true; };
    l.onMoved = [&](Touch& t) { last = t; };
    director.touches().add(l, scene);
    touch(TouchPhase::Began, {1, 2}, 3);
    touch(TouchPhase::Moved, {4, 5}, 3);
    touch(TouchPhase::Moved, {7, 8}, 3);
    // After (1, 2), (4, 5) and (7, 8) the previous location is the one from the event before, (4,
    // 5), while the start stays at (1, 2).
    EXPECT_EQ(last.id, 3);
    EXPECT_EQ(last.startLocation, Vec2(1, 2));
    EXPECT_EQ(last.previousLocation, Vec2(4, 5));
    EXPECT_EQ(last.location, Vec2(7, 8));
}

TEST_F(TouchTest, ListenersMayBeRemovedFromInsideCallbacks) {
    Node* a = box(scene, "a", {0, 0});
    Node* b = box(scene, "b", {0, 0}, 1);
    TouchListener* remover = listen(b, "b2", false);
    // The removal happens while the began is still being dispatched. Node b is above a, so a's
    // listener is gone before its turn comes and no "began a" is logged.
    remover->onBegan = [&](Touch&) {
        director.touches().removeAllFor(a);
        return true;
    };
    // Here a listener removes itself from within its own callback. The box's own listener on b
    // stays, hence the count of 1 below.
    remover->onEnded = [&](Touch&) { director.touches().remove(remover); };
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Ended, {50, 50});
    EXPECT_EQ(log, (Log{"began b", "ended b 0"}));
    EXPECT_EQ(director.touches().countFor(a), 0u);
    EXPECT_EQ(director.touches().countFor(b), 1u);

    // A claimant whose node leaves the tree mid-touch hears nothing more and is destroyed safely.
    log.clear();
    TouchListener* leaver = director.touches().add({}, b);
    leaver->onBegan = [](Touch&) { return true; };
    leaver->onMoved = [&](Touch&) { b->removeFromParent(); };
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {51, 51});
    // The frame gives the engine the chance to destroy the removed node before the count is
    // checked. The one probe destroyed is b, as a is still in the scene; b must not be
    // dereferenced from here on.
    engine.frames(1);
    EXPECT_EQ(probes::destroyed, 1);
    touch(TouchPhase::Moved, {52, 52});
    touch(TouchPhase::Ended, {52, 52});
    EXPECT_EQ(log, (Log{"began b", "moved b 0"}));
}

TEST_F(TouchTest, ListenersOfNodesNotRunningHearNothing) {
    auto* detached = new probes::ProbeNode;
    detached->setContentSize({100, 100});
    bool asked = false;
    TouchListener l;
    // The assignment doubles as the return value, so a listener that was asked would also claim
    // the touch.
    l.onBegan = [&](Touch&) { return asked = true; };
    director.touches().add(l, detached);
    auto* waiting = probes::sceneWith();
    director.touches().add(l, waiting->children()[0]);
    director.replaceScene(waiting);  // not applied before the next tick
    touch(TouchPhase::Began, {50, 50});
    EXPECT_FALSE(asked);
    delete detached;
    // The pointer dangles by now and serves just as a lookup key. The zero shows that deleting a
    // node drops its listeners.
    EXPECT_EQ(director.touches().countFor(detached), 0u);
}

TEST_F(TouchTest, SceneChangeCancelsTouchesInProgress) {
    box(scene, "a", {0, 0});
    touch(TouchPhase::Began, {50, 50});
    director.replaceScene(probes::sceneWith());
    // The frame applies the scene change, which cancels the finger, so the Ended that follows
    // finds no claimant and logs nothing.
    engine.frames(1);
    touch(TouchPhase::Ended, {50, 50});
    EXPECT_EQ(log, (Log{"began a", "cancelled a"}));
}

TEST_F(TouchTest, FramePixelsAreTurnedIntoDesignUnits) {
    director.setView(new View("test", {2160, 4000}));
    director.view()->setDesignResolution(1080, 1920, ResolutionPolicy::ShowAll);  // 80 px bars top and bottom
    Vec2 seen;
    TouchListener l;
    l.onBegan = [&](Touch& t) {
        seen = t.location;
        return false;
    };
    director.touches().add(l, scene);
    // ShowAll takes the smaller scale, min(2160 / 1080, 4000 / 1920) = 2, so the content is 3840
    // px high and 160 px are left for the bars. Frame y runs down and design y runs up: 3820 is
    // 100 px above the content's lower edge at 3920, which gives y = 50, and x = 200 / 2 = 100.
    director.handleTouch(TouchPhase::Began, 0, {200, 4000 - 80 - 100});
    EXPECT_NEAR(seen.x, 100, 1e-3);
    EXPECT_NEAR(seen.y, 50, 1e-3);
}
