// The ending: its 15 s picture show with music from 3 s, then the go-home button, which takes the
// child home on the press, once.
#include <algorithm>

#include "story/finish.h"
#include "tests/game/story_fixture.h"

namespace {

// Runs the ending on virtual time and looks at the node tree, the audio log and the scene changes
// at chosen moments. SetUp() opens the scene for each case, so `entered` is the zero point for the
// times used. The helpers return copies of nodes, which do not follow the scene, so a case asks
// for a new copy after each step.
class Ending : public StoryTest {
protected:
    // A failed assertion inside open() only returns from open(); the wrapper makes it fatal here
    // too, and GoogleTest then skips the test body.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(&finish::createScene)); }
    eng::Json picture(int tag) const {
        return node(
            [tag](const eng::Json& n) { return n["type"].asString() == "Sprite" && n["tag"].asNumber() == tag; });
    }
    eng::Json goHome() const { return node(image("finish/goHome.png")); }
};

TEST_F(Ending, PansTheFirstPictureWithMusicFromThreeSecondsThenShowsTheButton) {
    const eng::Json first = picture(1);
    EXPECT_EQ(first["image"].asString(), "finish/finish1.jpg");
    EXPECT_EQ(vec(first["position"]), eng::Vec2(0, 1920));
    EXPECT_EQ(vec(first["anchor"]), eng::Vec2(0, 1));
    const float width = vec(first["size"]).x;
    const eng::Json second = picture(2);
    EXPECT_EQ(second["image"].asString(), "finish/finish2.jpg");
    EXPECT_EQ(second["z"].asNumber(), -1);
    const eng::Json button = goHome();
    EXPECT_FALSE(button["visible"].asBool());
    EXPECT_FALSE(button["touchEnabled"].asBool());
    EXPECT_EQ(button["opacity"].asNumber(), 204);
    EXPECT_EQ(vec(button["position"]), eng::Vec2(540, 960));

    runUntil(entered + 2.9);
    EXPECT_TRUE(audio(entered).empty());
    runUntil(entered + 3.1);
    EXPECT_EQ(audio(entered), (std::vector<std::string>{"music sound/ending.mp3", "effect sound/ending_nar_e.mp3"}));

    // Aimed at the button's place while it is still hidden; the check at 14.9 s shows that nothing
    // came of it.
    run("tap 540 960");
    runUntil(entered + 8);
    // The pan covers width - 1080 in 10 s, and a sine ease peaks at pi/2 times the mean speed. A
    // width of 2280 would give 1200 / 600 = 2 units a frame on average and about 3.14 at the
    // middle, where the next line measures.
    const double frameOfPan = 3.1416 / 2 * (width - 1080) / 10 / 60;  // the sine ease's top speed
    EXPECT_NEAR(picture(1)["position"][0].asNumber(), (1080 - width) / 2, 1.2 * frameOfPan)
        << "halfway, within a frame";
    runUntil(entered + 13.05);
    EXPECT_NEAR(picture(1)["position"][0].asNumber(), 1080 - width, 0.5) << "its right edge on the screen's";
    runUntil(entered + 14.9);
    EXPECT_FALSE(goHome()["visible"].asBool());
    EXPECT_TRUE(sceneChanges(entered).empty()) << "no touch does anything in the first 15 s";

    runUntil(entered + 15.05);
    EXPECT_TRUE(goHome()["visible"].asBool());
    EXPECT_TRUE(goHome()["touchEnabled"].asBool());
    runUntil(entered + 16.6);
    EXPECT_EQ(picture(1)["opacity"].asNumber(), 0);
    // The second picture drifts right, back, left and back, 2.5 s each way.
    runUntil(entered + 17.5);
    // The drift starts at 15 s, so its turning points and centre fall at 17.5, 20 and 22.5 s.
    EXPECT_NEAR(picture(2)["position"][0].asNumber(), 540 + 150, 1);
    runUntil(entered + 20);
    EXPECT_NEAR(picture(2)["position"][0].asNumber(), 540, 1);
    runUntil(entered + 22.5);
    EXPECT_NEAR(picture(2)["position"][0].asNumber(), 540 - 150, 1);
    run("key back\nframes 1");
    EXPECT_TRUE(sceneChanges(entered).empty()) << "the Back key does nothing";
}

TEST_F(Ending, TheGoHomeButtonActsOnThePressOnce) {
    runUntil(entered + 15.1);
    const double before = mark();
    // The whole touch reaches the button before the fade starts: pressed, slid off, lifted.
    run("down 540 960\nmove 545 960\nmove 100 100\nup 100 100\nframes 1");
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{"replace Splash fade 0.5"});
    const std::vector<std::string> sounds = audio(before);
    EXPECT_EQ(sounds.at(0), "stopMusic") << "the music stops before the title is built";
    // The title plays this cue, so a second one would mean a second title.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "effect sound/start_e.mp3"), 1) << "one title built";
    run("wait 0.6");
    EXPECT_EQ(screenClass(), "Splash");
}

}  // namespace
