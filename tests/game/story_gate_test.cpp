// The title-card door: it takes every touch until it opens, on a release or 5 s after the stage
// entered; it opens once.
#include <algorithm>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "story/firstPuzzle.h"
#include "story/fourthPuzzle.h"
#include "story/puzzle.h"
#include "tests/game/story_fixture.h"

namespace {

// Checks the overlay that covers a stage when it starts, with times counted from `entered`. The
// door sound in the log marks the moment of opening, and overlay() turning null marks its removal
// about a second later. The cases lead to the opening by a release, by the timeout and by a tap
// shortly before the timeout, and count the cues to prove that it happens once.
class Door : public StoryTest {
protected:
    eng::Json overlay() const {
        // The z order tells the door from the result pop-up, which is also a Layout but sits at -1
        // or 20.
        return node([](const eng::Json& n) { return n["type"].asString() == "Layout" && n["z"].asNumber() == 10; });
    }
    std::vector<double> doorCues() const {
        std::vector<double> out;
        for (const eng::Json& e : events("audio"))
            if (e["op"].asString() == "effect" && e["file"].asString() == "sound/door.mp3")
                out.push_back(e["t"].asNumber() - entered);
        return out;
    }
};

TEST_F(Door, CoversTheStageWithItsCardAndNarrationAndTakesEveryTouchUntilReleased) {
    ASSERT_NO_FATAL_FAILURE(open(&fourthPuzzle::createScene, {{1080, 1920}, eng::Language::Korean}));
    const eng::Json door = overlay();
    ASSERT_FALSE(door.isNull());
    EXPECT_EQ(door["backgroundOpacity"].asNumber(), 191);
    EXPECT_EQ(vec(door["size"]), eng::Vec2(1080, 1920));
    const eng::Json* card = find(door, image("p4_text_k.png"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(vec((*card)["anchor"]), eng::Vec2(0.5f, 1));
    EXPECT_EQ(vec((*card)["position"]), eng::Vec2(540, 1920));
    // Starts a second early because factory() builds the scene before `entered` is taken, and
    // sounds logged by then must count too.
    const std::vector<std::string> sounds = audio(entered - 1);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "music sound/game_back.mp3"), sounds.end());
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "effect sound/p4_n_k.mp3"), sounds.end());

    // A drag from a part onto its place, then home: both end on the door.
    const puzzle& piece = *pieces()[0];
    const double before = mark();
    run("down " + point(piece.start()) + "\nframes 1\nmove " + point(piece.getPartnerPuzzle()->position()) +
        "\nframes 1");
    EXPECT_FALSE(piece.placed());
    EXPECT_EQ(piece.getPuzzle()->position(), piece.start());
    EXPECT_TRUE(doorCues().empty()) << "the door opens on the release, not the press";
    run("up " + point(piece.getPartnerPuzzle()->position()) + "\nframes 1");
    EXPECT_EQ(doorCues().size(), 1u);
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{});
    run("wait 1.1");
    EXPECT_TRUE(overlay().isNull()) << "gone a second after opening";
    // The same drag that had no effect under the door now places the part, so it was the overlay
    // that held it back.
    place(piece);
    EXPECT_TRUE(piece.placed());
}

TEST_F(Door, WithoutATouchItOpensFiveSecondsAfterTheStageEntered) {
    ASSERT_NO_FATAL_FAILURE(open(&fourthPuzzle::createScene));
    run("down 540 960\nframes 1\ncancel 540 960\nframes 1");
    EXPECT_TRUE(doorCues().empty()) << "a cancelled touch does not open it";
    runUntil(entered + 4.95);
    EXPECT_TRUE(doorCues().empty());
    runUntil(entered + 5.05);
    ASSERT_EQ(doorCues().size(), 1u);
    // Allows one and a half frames at 60 per second, 0.025 s, because the opening can only happen
    // on a frame.
    EXPECT_NEAR(doorCues()[0], 5.0, 1.5 / 60);
    runUntil(entered + 5.9);
    EXPECT_FALSE(overlay().isNull());
    runUntil(entered + 6.1);
    EXPECT_TRUE(overlay().isNull());
}

TEST_F(Door, ATapJustBeforeTheAutomaticOpeningOpensItOnce) {
    ASSERT_NO_FATAL_FAILURE(open(&fourthPuzzle::createScene));
    // The tap at 4.5 s keeps the door in flight until about 5.5 s, so the automatic opening at 5 s
    // falls in the middle of it.
    runUntil(entered + 4.5);
    run("tap 540 960");
    runUntil(entered + 5.2);
    ASSERT_EQ(doorCues().size(), 1u) << "one door cue";
    const eng::Json card = node(image("p4_text_e.png"));
    ASSERT_FALSE(card.isNull());
    EXPECT_GT(card["position"][1].asNumber(), 1920) << "one flight, not restarted from the top edge";
    // A second opening at 5 s would keep the overlay until about 6 s; being gone at 5.6 s shows
    // that only the tap counted.
    runUntil(entered + 5.6);
    EXPECT_TRUE(overlay().isNull());
}

TEST_F(Door, StageOnesTutorialWaitsBeneathTheDoor) {
    ASSERT_NO_FATAL_FAILURE(open(&firstPuzzle::createScene));
    run("tap 540 960\nframes 1");
    EXPECT_EQ(doorCues().size(), 1u);
    EXPECT_FALSE(node([](const eng::Json& n) { return n["name"].asString() == "tutoLayout"; }).isNull())
        << "the first tap opens the door and does not reach the panel";
}

}  // namespace
