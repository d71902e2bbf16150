// A robot part: the snap rule (the finger's location entering the target rectangle decides, edges
// included), the wrong-drop return, what a placed part ignores, and a second finger on a part.
#include <cmath>

#include "engine/scene/Sprite.h"
#include "story/firstPuzzle.h"
#include "story/puzzle.h"
#include "tests/game/story_fixture.h"

namespace {

// Drives the parts of stage one with scripted finger strokes and compares the node tree, the
// placed count and the effect log with what each stroke must cause. The fixture brings every test
// to a stage whose door is open and whose tutorial is gone, since the tutorial panel would take
// the first touch. A mark taken before a stroke limits the effects read afterwards to that stroke.
// Parts are addressed by their index in pieces().
class Part : public StoryTest {
protected:
    // A fatal failure in open leaves SetUp at once, and GoogleTest then skips the test body, so no
    // test indexes the parts of a scene that never came up.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open(&firstPuzzle::createScene));
        openDoor();
        dismissTutorial();
    }
    const puzzle& piece(size_t i) const { return *pieces().at(i); }
    eng::Vec2 at(size_t i) const { return piece(i).getPuzzle()->position(); }
    eng::Vec2 targetOf(size_t i) const { return piece(i).getPartnerPuzzle()->position(); }
    eng::Size sizeOf(size_t i) const { return piece(i).getPuzzle()->contentSize(); }
    // Effects played after `since`, without the praise lines' numbers.
    std::vector<std::string> effects(double since) const {
        std::vector<std::string> out;
        for (const std::string& line : audio(since)) {
            // The praise prefix is tested first because those lines also begin with the general
            // effect prefix. Whatever number follows it, the line becomes the same word, so a test
            // needn't know which praise was played. Lines that are not effects are dropped.
            if (line.rfind("effect sound/correct_e", 0) == 0) out.push_back("praise");
            else if (line.rfind("effect ", 0) == 0) out.push_back(line);
        }
        return out;
    }
};

struct Drop {
    const char* where;
    float fx, fy;   // the finger's end point, in halves of the target's width and height from its centre
    float outside;  // design units beyond that point, away from the centre
    bool snaps;
};

TEST_F(Part, TheFingersLocationInTheTargetRectangleEdgesIncludedDecides) {
    const Drop drops[] = {
        {"centre", 0, 0, 0, true},           {"right edge", 1, 0, 0, true},
        {"top-left corner", -1, 1, 0, true}, {"just right of the rectangle", 1, 0, 1, false},
        {"just below it", 0, -1, 1, false},
    };
    int expected = 0;
    // Each drop uses the part at its own index, because a part that snapped can't be dropped
    // again. Three of the five drops snap, so expected ends at 3.
    for (size_t i = 0; i < std::size(drops); ++i) {
        const Drop& d = drops[i];
        SCOPED_TRACE(d.where);
        const eng::Vec2 t = targetOf(i);
        const eng::Size size = sizeOf(i);
        const eng::Vec2 dir(d.fx, d.fy);
        const float length = dir.length();
        // Half sizes turn the factors into a point on the edge: with a target 200 wide, fx 1 ends
        // 100 right of the centre, and outside 1 makes that 101. The centre case has length zero,
        // so the division is skipped for it.
        const eng::Vec2 end = t + eng::Vec2(d.fx * size.width / 2, d.fy * size.height / 2) +
                              (length > 0 ? dir * (d.outside / length) : eng::Vec2());
        // Approach from further out on the same side, so only the last move can decide.
        const eng::Vec2 approach = length > 0 ? end + dir * (100 / length) : piece(i).start();
        const double before = mark();
        run("down " + point(piece(i).start()) + "\nframes 1\nmove " + point(approach) + "\nframes 1\nmove " +
            point(end) + "\nframes 1");
        if (d.snaps) ++expected;
        EXPECT_EQ(piece(i).placed(), d.snaps);
        EXPECT_EQ(placed(), expected) << "the count rises by exactly one per placed part";
        // In an edge drop the finger is half a width or height away from the target's centre, so
        // finding the node at t proves that the part jumped there and did not stay under the
        // finger.
        const eng::Json node = nodeAt(piece(i).getImageName(), d.snaps ? t : end);
        ASSERT_FALSE(node.isNull()) << "placed on its target, or under the finger";
        // Checked while the finger is still down: snapping must not wait for the lift. Scale 1.1,
        // z 4 and one listener belong to a part that is still held.
        EXPECT_NEAR(node["scale"][0].asNumber(), d.snaps ? 1.0 : 1.1, 1e-6);
        EXPECT_EQ(node["z"].asNumber(), d.snaps ? 3 : 4);
        EXPECT_EQ(node["listeners"].asNumber(), d.snaps ? 0 : 1);
        EXPECT_EQ(effects(before), d.snaps ? std::vector<std::string>{"praise"} : std::vector<std::string>{});

        const double released = mark();
        run("up " + point(end) + "\nframes 1");
        EXPECT_EQ(effects(released),
                  d.snaps ? std::vector<std::string>{} : std::vector<std::string>{"effect sound/wrong.mp3"});
        const eng::Json rest = nodeAt(piece(i).getImageName(), d.snaps ? t : piece(i).start());
        ASSERT_FALSE(rest.isNull()) << (d.snaps ? "lifting the finger changes nothing" : "back at its start at once");
        EXPECT_EQ(rest["z"].asNumber(), 3);
        if (!d.snaps) {
            EXPECT_EQ(rest["rotation"].asNumber(), 0);
            EXPECT_NEAR(rest["scale"][0].asNumber(), 0.9, 1e-6);
            EXPECT_EQ(rest["actions"].asNumber(), 0) << "no wobble left";
        }
    }
    run("wait 0.2");
    // Part 0 took the centre drop, so it is placed; the 0.2 s give it time to turn back to zero.
    const eng::Json straight = nodeAt(piece(0).getImageName(), targetOf(0));
    EXPECT_EQ(straight["rotation"].asNumber(), 0) << "a placed part straightens";
    const eng::Json* stars =
        find(straight, [](const eng::Json& n) { return n["type"].asString() == "ParticleSystem"; });
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ((*stars)["image"].asString(), "star.png");
    EXPECT_EQ((*stars)["z"].asNumber(), -1);
    EXPECT_EQ((*stars)["particles"]["preset"].asString(), "explosion");
    EXPECT_EQ((*stars)["particles"]["totalParticles"].asNumber(), 50);
}

TEST_F(Part, HeldWithoutMovingItWobblesEnlargedAndGoesBackWithTheWrongCue) {
    const eng::Vec2 start = piece(2).start();
    run("down " + point(start) + "\nwait 0.3");
    const eng::Json held = nodeAt(piece(2).getImageName(), start);
    EXPECT_NEAR(held["scale"][0].asNumber(), 1.1, 1e-6);
    EXPECT_NEAR(held["rotation"].asNumber(), 10, 2) << "0.3 s into the wobble";
    run("wait 0.6");
    // At 0.9 s after the touch the angle has the opposite sign, so the part swings to both sides
    // and does not just hold one tilt.
    EXPECT_NEAR(nodeAt(piece(2).getImageName(), start)["rotation"].asNumber(), -20, 2) << "0.6 s later";
    const double before = mark();
    run("up " + point(start) + "\nframes 1");
    EXPECT_EQ(effects(before), std::vector<std::string>{"effect sound/wrong.mp3"});
    const eng::Json rest = nodeAt(piece(2).getImageName(), start);
    EXPECT_NEAR(rest["scale"][0].asNumber(), 0.9, 1e-6);
    EXPECT_EQ(rest["rotation"].asNumber(), 0);
}

TEST_F(Part, ATouchOutsideTheRestingBoxOrOnAPlacedPartIsNotClaimed) {
    // Inside the image at full size, outside it at the resting scale of 0.9.
    const eng::Vec2 start = piece(0).start();
    // With a width of 200 this is 92 from the centre, past the resting half width of 90 but within
    // the full 100. For widths of 40 or less there is no such gap, and the assertion below stops
    // the test.
    const eng::Vec2 edge = start + eng::Vec2(sizeOf(0).width * 0.9f / 2 + 2, 0);
    ASSERT_LT(edge.x, start.x + sizeOf(0).width / 2);
    run("drag " + point(edge) + " " + point(targetOf(0)));
    EXPECT_FALSE(piece(0).placed());
    EXPECT_EQ(at(0), start);

    place(piece(0));
    ASSERT_TRUE(piece(0).placed());
    // The stroke begins where the placed part now lies, so a part that still listened would be
    // carried off to 540, 1200.
    run("drag " + point(targetOf(0)) + " 540 1200\nframes 1");
    EXPECT_EQ(at(0), targetOf(0));
    EXPECT_EQ(placed(), 1);
}

TEST_F(Part, AFingerLeftOverAfterAnotherLetGoDoesNotMoveThePart) {
    const eng::Vec2 start = piece(3).start();
    // The trailing 0 and 1 are finger numbers. Both fingers are down on the part before the first
    // one drags it away.
    run("down " + point(start) + " 0\nframes 1\ndown " + point(start) + " 1\nframes 1\nmove 300 900 0\nframes 1");
    EXPECT_EQ(at(3), eng::Vec2(300, 900));
    run("up 300 900 0\nframes 1");
    EXPECT_EQ(at(3), start);
    run("move 700 1000 1\nframes 1");
    EXPECT_EQ(at(3), start) << "neither following the second finger nor jumping to the origin";
    // The half second after the last lift gives an action left behind by either finger time to
    // show in the rotation.
    run("up 700 1000 1\nwait 0.5");
    const eng::Json rest = nodeAt(piece(3).getImageName(), start);
    ASSERT_FALSE(rest.isNull());
    EXPECT_EQ(rest["rotation"].asNumber(), 0);
    EXPECT_EQ(rest["actions"].asNumber(), 0) << "no wobble left from either finger";
    EXPECT_EQ(placed(), 0);
}

}  // namespace
