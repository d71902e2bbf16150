// Stage one's drag tutorial: shown once per installation, remembered as soon as it is built, in the
// way of every touch until one tap removes it.
#include "engine/director/Director.h"
#include "engine/storage/Settings.h"
#include "engine/scene/Sprite.h"
#include "story/firstPuzzle.h"
#include "story/puzzle.h"
#include "tests/game/story_fixture.h"

namespace {

// Opens stage one and checks the tutorial panel through the node tree: where it lies, how its hand
// moves over time and what it does with touches. Both tests need open to start without the stored
// tutorial flag, because that flag, set while the panel is built, keeps later set-ups free of it.
// Time is measured from entered, the start of the scene.
class Tutorial : public StoryTest {
protected:
    // Yields a null Json when the tree holds no panel, which the tests read as not shown or
    // dismissed.
    eng::Json panel() const {
        return node([](const eng::Json& n) { return n["name"].asString() == "tutoLayout"; });
    }
};

TEST_F(Tutorial, ShowsOnceAHandGlidingFromTheRightArmToItsPlace) {
    ASSERT_NO_FATAL_FAILURE(open(&firstPuzzle::createScene));
    EXPECT_TRUE(eng::Settings::instance().getBool("tutorial")) << "stored when built, not when dismissed";
    const eng::Json shown = panel();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown["z"].asNumber(), 9);
    EXPECT_EQ(shown["backgroundOpacity"].asNumber(), 51);
    EXPECT_EQ(vec(shown["size"]), eng::Vec2(1080, 1920));
    EXPECT_EQ(shown["box"].dump(), "[0,0,1080,1920]") << "covering the screen from its bottom-left corner";

    const partPlace& rightArm = stageTableOf(1).variants[0].back();
    ASSERT_STREQ(rightArm.image, "p1/right_arm.png");
    const eng::Vec2 P = restingOnPhone(rightArm), T = onPhone(rightArm.at);
    const eng::Json* line = find(shown, image("line.png"));
    ASSERT_NE(line, nullptr);
    // Anchor (1, 0) is the image's bottom-right corner, so it is this corner that lies 50 left of
    // and 50 above the arm's start.
    EXPECT_EQ(vec((*line)["anchor"]), eng::Vec2(1, 0));
    EXPECT_EQ(vec((*line)["position"]), P + eng::Vec2(-50, 50));
    EXPECT_EQ((*line)["rotation"].asNumber(), -9);

    // One cycle of 1.5 s: accelerating towards the target for 1 s, resting, jumping back.
    const auto hand = [this] { return vec(node(image("hand.png"))["position"]); };
    EXPECT_LT(hand().distance(P), 0.5f);
    runUntil(entered + 0.5);
    // Half of the gliding time has passed, yet less than a twentieth of the way: steady motion
    // would be at 0.5 and a quadratic curve at 0.25.
    EXPECT_LT(hand().distance(P), 0.05f * T.distance(P)) << "slow at first";
    runUntil(entered + 1.2);
    EXPECT_LT(hand().distance(T), 0.5f);
    // This is 0.05 s into the second cycle.
    runUntil(entered + 1.55);
    EXPECT_LT(hand().distance(P), 0.1f * T.distance(P)) << "back at the start";

    // A second set-up of stage one (a replay) shows nothing.
    eng::Director::instance().replaceScene(firstPuzzle::createScene());
    run("frames 2");
    EXPECT_EQ(screenClass(), "firstPuzzle");
    EXPECT_TRUE(panel().isNull());
}

TEST_F(Tutorial, TakesEveryTouchUntilOneTouchEndsOnIt) {
    ASSERT_NO_FATAL_FAILURE(open(&firstPuzzle::createScene));
    openDoor();
    ASSERT_FALSE(panel().isNull());
    run("down 540 1800\nframes 1\ncancel 540 1800\nframes 1");
    EXPECT_FALSE(panel().isNull()) << "a cancelled touch leaves it";
    const puzzle& arm = *pieces()[5];
    const double before = mark();
    run("drag " + point(arm.start()) + " " + point(arm.getPartnerPuzzle()->position()) + "\nframes 1");
    EXPECT_FALSE(arm.placed()) << "no part can be picked up";
    EXPECT_EQ(arm.getPuzzle()->position(), arm.start());
    EXPECT_TRUE(sceneChanges(before).empty());
    EXPECT_TRUE(panel().isNull()) << "the touch ended on the panel and took it away";
    // The same drag now succeeds, so the panel alone had blocked it.
    place(arm);
    EXPECT_TRUE(arm.placed());
}

}  // namespace
