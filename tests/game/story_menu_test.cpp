// The stage menu bar (stage buttons, arrows, home) and the result pop-up's timing, replay and next.
#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/storage/Settings.h"
#include "story/firstPuzzle.h"
#include "story/puzzle.h"
#include "story/thirdPuzzle.h"
#include "tests/game/story_fixture.h"

namespace {

class Menu : public StoryTest {
protected:
    static NodeTest button(int tag) {
        return [tag](const eng::Json& n) { return n["type"].asString() == "Button" && n["tag"].asNumber() == tag; };
    }
    eng::Json strip() const {
        return node([](const eng::Json& n) { return n["type"].asString() == "ScrollView"; });
    }
    eng::Json barButton(int tag) const { return node(button(tag)); }
    eng::Json stageButton(int n) const {
        const eng::Json inStrip = strip();
        const eng::Json* found = find(inStrip, button(n));
        return found ? *found : eng::Json();
    }
    void tapOn(const eng::Json& node) { run("tap " + point(centre(node)) + "\nframes 1"); }
    // Taps stage button n and waits for the new stage, then opens its door.
    void goToStage(int n, const char* cls) {
        const double before = mark();
        tapOn(stageButton(n));
        EXPECT_EQ(sceneChanges(before), std::vector<std::string>{std::string("replace ") + cls + " fade 0.5"});
        run("wait 0.6");
        ASSERT_EQ(screenClass(), cls);
        openDoor();
    }
    // The strip's state for stage n: its scroll and which button is the selected one.
    void expectBarOf(int n) {
        SCOPED_TRACE("stage " + std::to_string(n));
        EXPECT_EQ(strip()["scrollPercent"].asNumber(), n <= 3 ? 0 : 100);
        for (int m = 1; m <= 6; ++m) {
            const eng::Json b = stageButton(m);
            EXPECT_EQ(b["enabled"].asBool(), m != n) << "button " << m;
            EXPECT_EQ(b["image"].asString(), "emenu_" + std::to_string(m) + ".png");
            EXPECT_EQ(b["disabled"].asString(), "emenu_" + std::to_string(m) + "_s.png");
        }
    }
};

TEST_F(Menu, StageButtonsAndArrowsLeadThroughEveryStage) {
    ASSERT_NO_FATAL_FAILURE(open(&firstPuzzle::createScene));
    openDoor();
    dismissTutorial();
    expectBarOf(1);

    double before = mark();
    tapOn(stageButton(1));
    run("wait 0.6");
    EXPECT_TRUE(sceneChanges(before).empty()) << "the current stage's button does nothing";
    run("down " + point(centre(stageButton(2))) + "\nframes 1\nmove 540 1000\nframes 1\nup 540 1000\nwait 0.6");
    EXPECT_TRUE(sceneChanges(before).empty()) << "a press dragged off the button does nothing";
    run("drag 850 1600 350 1600\nframes 1");
    EXPECT_EQ(strip()["scrollPercent"].asNumber(), 0) << "a swipe does not scroll the strip";

    goToStage(2, "secondPuzzle");
    expectBarOf(2);
    goToStage(3, "thirdPuzzle");
    expectBarOf(3);

    tapOn(barButton(11));
    run("wait 0.5");
    const double halfway = strip()["scrollPercent"].asNumber();
    EXPECT_GT(halfway, 50) << "decelerating";
    EXPECT_LT(halfway, 100);
    run("wait 0.55");
    EXPECT_EQ(strip()["scrollPercent"].asNumber(), 100);

    goToStage(4, "fourthPuzzle");
    expectBarOf(4);
    tapOn(barButton(11));
    run("wait 0.5");
    EXPECT_EQ(strip()["scrollPercent"].asNumber(), 100) << "the right arrow at the right end";
    goToStage(5, "fifthPuzzle");
    expectBarOf(5);
    goToStage(6, "sixthPuzzle");
    expectBarOf(6);

    tapOn(barButton(10));
    run("wait 1.05");
    EXPECT_EQ(strip()["scrollPercent"].asNumber(), 0);
    goToStage(1, "firstPuzzle");
    expectBarOf(1);

    before = mark();
    tapOn(barButton(20));
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{"replace Splash fade 0.5"});
}

TEST_F(Menu, ThePictureAndThePopUpFollowTheCompletingCheckThenReplayBuildsTheStageAnew) {
    ASSERT_NO_FATAL_FAILURE(open(&firstPuzzle::createScene));
    openDoor();
    dismissTutorial();
    const eng::Json hidden = popUp();
    ASSERT_FALSE(hidden.isNull());
    EXPECT_EQ(hidden["z"].asNumber(), -1);
    EXPECT_FALSE(hidden["enabled"].asBool());
    double before = mark();
    tapOn(*find(hidden, image("next.png")));
    tapOn(*find(hidden, image("replay.png")));
    run("wait 0.6");
    EXPECT_TRUE(sceneChanges(before).empty()) << "replay and next do nothing while hidden";

    placeAll();
    const double last = mark();
    ASSERT_EQ(placed(), 6);
    run("wait 0.55");
    const std::vector<double> ending = endings(last - 0.1);
    ASSERT_EQ(ending.size(), 1u);
    const double check = ending[0];
    EXPECT_LE(check - last, 0.5 + 1e-6);

    const auto picture = [this] { return !node(image("p1/result.png")).isNull(); };
    runUntil(check + 0.5 - 1.5 / 60);
    EXPECT_FALSE(picture());
    runUntil(check + 0.5 + 1.5 / 60);
    ASSERT_TRUE(picture());
    const eng::Json robot = node(image("p1/result.png"));
    EXPECT_EQ(vec(robot["position"]), eng::Vec2(537, 858));
    EXPECT_EQ(robot["z"].asNumber(), 5);
    EXPECT_LT(robot["opacity"].asNumber(), 20) << "fading in over 2 s";

    runUntil(check + 3.5 - 1.5 / 60);
    EXPECT_EQ(popUp()["z"].asNumber(), -1);
    EXPECT_TRUE(audio(check).empty() || audio(check).back() != "effect sound/tada.mp3");
    runUntil(check + 3.5 + 1.5 / 60);
    const eng::Json shown = popUp();
    EXPECT_EQ(shown["z"].asNumber(), 20);
    EXPECT_TRUE(shown["enabled"].asBool());
    const std::vector<std::string> sounds = audio(check + 3);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "effect sound/tada.mp3"), 1);
    run("wait 2");
    EXPECT_TRUE(endings(check).empty()) << "the check does not run again";

    before = mark();
    tapOn(*find(shown, image("replay.png")));
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{"replace firstPuzzle fade 0.5"});
    run("wait 0.6");
    EXPECT_EQ(placed(), 0);
    for (const auto& piece : pieces()) EXPECT_FALSE(piece->placed());
}

// Sound switched off and on again in two visits to the options: the stage's music, stopped on the
// first way back, plays again from its start on the second.
TEST_F(Menu, SoundOffThenOnAgainInsideAStageBringsTheStageMusicBack) {
    ASSERT_NO_FATAL_FAILURE(open(&firstPuzzle::createScene));
    openDoor();
    dismissTutorial();
    ASSERT_TRUE(eng::SimpleAudio::instance().isMusicPlaying());
    const auto visitOptionsAndToggle = [this] {
        tapOn(barButton(21));
        run("wait 0.6");
        ASSERT_EQ(screenClass(), "option");
        tapOn(node(image(eng::Settings::instance().getBool("sound") ? "option/onoff_on.jpg" : "option/onoff_off.jpg")));
        tapOn(node(image("option/back.png")));
        run("frames 2");
        ASSERT_EQ(screenClass(), "firstPuzzle");
    };
    double before = mark();
    ASSERT_NO_FATAL_FAILURE(visitOptionsAndToggle());
    EXPECT_EQ(audio(before).back(), "stopMusic");
    EXPECT_FALSE(eng::SimpleAudio::instance().isMusicPlaying());

    before = mark();
    ASSERT_NO_FATAL_FAILURE(visitOptionsAndToggle());
    EXPECT_EQ(audio(before).back(), "music sound/game_back.mp3");
    EXPECT_TRUE(eng::SimpleAudio::instance().isMusicPlaying());
}

}  // namespace
