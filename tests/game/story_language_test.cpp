// A language changed in the options pushed over a stage rebuilds that stage within 0.5 s of the
// return; coming back without a change leaves the stage as it was.
#include <algorithm>

#include "engine/scene/Sprite.h"
#include "story/puzzle.h"
#include "story/thirdPuzzle.h"
#include "tests/game/story_fixture.h"

namespace {

class Language : public StoryTest {
protected:
    // Opens stage three in English with one part placed, then the options over it.
    void openOptionsOverAStage() {
        ASSERT_NO_FATAL_FAILURE(open(&thirdPuzzle::createScene));
        openDoor();
        place(*pieces()[1]);
        ASSERT_EQ(placed(), 1);
        left = stage();
        const double before = mark();
        tapButton(21);
        EXPECT_EQ(sceneChanges(before), std::vector<std::string>{"push option fade 0.5"});
        run("wait 0.6");
        ASSERT_EQ(screenClass(), "option");
    }
    void tapButton(int tag) {
        const eng::Json b =
            node([tag](const eng::Json& n) { return n["type"].asString() == "Button" && n["tag"].asNumber() == tag; });
        ASSERT_FALSE(b.isNull());
        run("tap " + point(centre(b)) + "\nframes 1");
    }
    // Taps the options' back button; `back` is when the stage came back (the pop).
    void goBack() {
        const double before = mark();
        run("tap " + point(centre(node(image("option/back.png")))) + "\nframes 1");
        const std::vector<eng::Json> changes = events("scene", before);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0]["op"].asString(), "pop");
        back = changes[0]["t"].asNumber();
    }
    storyStage* left = nullptr;
    double back = 0;
};

TEST_F(Language, AChangeRebuildsTheStageInTheNewLanguageWithinHalfASecond) {
    ASSERT_NO_FATAL_FAILURE(openOptionsOverAStage());
    tapButton(1);
    const double before = mark();
    goBack();
    EXPECT_EQ(screenClass(), "thirdPuzzle");
    runUntil(back + 0.5 + 1.0 / 60);
    const std::vector<eng::Json> changes = events("scene", before);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]["op"].asString(), "pop");
    EXPECT_EQ(sceneChanges(back), std::vector<std::string>{"replace thirdPuzzle fade 0.5"});

    run("wait 0.6");
    EXPECT_NE(stage(), left);
    EXPECT_EQ(placed(), 0);
    for (const auto& piece : pieces()) EXPECT_FALSE(piece->placed());
    EXPECT_FALSE(node(image("p3_text_k.png")).isNull()) << "the door is closed again, with the Korean card";
    EXPECT_FALSE(node(image("kmenu_3.png")).isNull());
    const std::vector<std::string> sounds = audio(back);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "effect sound/p3_n_k.mp3"), sounds.end());
    const std::vector<std::string> calls = hostCalls(back);
    EXPECT_EQ(calls.back(), "requestSceneEventFirebase 3") << "the set-up reports its stage again";
}

TEST_F(Language, ComingBackWithoutAChangeLeavesTheStageAsItWas) {
    ASSERT_NO_FATAL_FAILURE(openOptionsOverAStage());
    ASSERT_NO_FATAL_FAILURE(goBack());
    run("wait 2");
    EXPECT_TRUE(sceneChanges(back).empty());
    EXPECT_EQ(stage(), left);
    EXPECT_EQ(placed(), 1);
    EXPECT_TRUE(pieces()[1]->placed());
    EXPECT_EQ(pieces()[1]->getPuzzle()->position(), pieces()[1]->getPartnerPuzzle()->position());
}

}  // namespace
