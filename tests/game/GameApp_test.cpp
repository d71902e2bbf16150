// Start-up: the native entry's line, the design resolution chosen from the screen's shape, the frame
// rate and the first scene; background and foreground.
#include <algorithm>
#include <cmath>

#include "app/GameApp.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "tests/game/GameTest.h"

namespace {

// One screen shape and what the launch must make of it: the line logged, the design width (the
// height is 1920 in every case) and the scaling policy.
struct ScreenCase {
    const char* name;
    eng::Size frame;
    const char* log;
    float designWidth;
    const char* policy;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ScreenCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class GameAppScreens : public GameTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(GameAppScreens, LaunchChoosesTheDesignFromTheAspectRatio) {
    const ScreenCase& c = GetParam();
    launch({c.frame});
    const std::vector<std::string> lines = logs();
    int ratioLines = 0;
    // Each comparison adds 0 or 1, so the sum counts the ratio lines. Exactly one may appear, and
    // the next check makes sure it is the expected one.
    for (const std::string& line : lines) ratioLines += line == "iPad" || line == "phone" || line == "other ratio";
    EXPECT_EQ(ratioLines, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.log), lines.end()) << c.log;

    const eng::Json t = tree();
    EXPECT_FLOAT_EQ(float(t["design"][0].asNumber()), c.designWidth);
    EXPECT_EQ(t["design"][1].asNumber(), 1920);
    EXPECT_EQ(t["policy"].asString(), c.policy);
    EXPECT_FLOAT_EQ(float(t["visibleSize"][0].asNumber()), c.designWidth);
    EXPECT_EQ(t["visibleSize"][1].asNumber(), 1920);
    EXPECT_EQ(t["visibleOrigin"][0].asNumber(), 0);
    EXPECT_EQ(t["visibleOrigin"][1].asNumber(), 0);
    // The interval is a float division widened to double. Comparing with 1.0 / 60 in double would
    // fail, since the float's rounding error is far larger than EXPECT_DOUBLE_EQ tolerates.
    EXPECT_DOUBLE_EQ(eng::Director::instance().animationInterval(), double(1.0f / 60));
    ASSERT_EQ(t["scenes"].size(), 1u);
    EXPECT_EQ(screen()["class"].asString(), "firstSplash");
    EXPECT_EQ(eng::Director::instance().view()->name(), "Brasslo");
}

// The tablet has 2048 / 1536 = 1.333, which gives a width of 1920 / 1.333 = 1440. The tall
// tablet's 1.334 gives about 1439.3, so the width is computed and not fixed. Ratios of 2, 1.6 and
// 0.5625 match neither shape and fall back to 1080 with exact-fit. The names become test names, so
// they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Frames, GameAppScreens,
    ::testing::Values(ScreenCase{"tablet", {1536, 2048}, "iPad", 1440, "show-all"},
                      ScreenCase{"tallTablet", {2048, 2732}, "iPad", 1920 / (2732.0f / 2048.0f), "show-all"},
                      ScreenCase{"phone", {1080, 1920}, "phone", 1080, "show-all"},
                      ScreenCase{"smallPhone", {720, 1280}, "phone", 1080, "show-all"},
                      ScreenCase{"tall", {1080, 2160}, "other ratio", 1080, "exact-fit"},
                      ScreenCase{"sixteenTen", {800, 1280}, "other ratio", 1080, "exact-fit"},
                      ScreenCase{"landscape", {1920, 1080}, "other ratio", 1080, "exact-fit"}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

class GameAppLaunch : public GameTest {};

TEST_F(GameAppLaunch, NativeEntryWritesOneTaggedLineBeforeTheLaunch) {
    launch();
    std::vector<eng::Json> tagged;
    for (const eng::Json& event : events("log"))
        if (event.find("tag")) tagged.push_back(event);
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0]["tag"].asString(), "main");
    EXPECT_FALSE(tagged[0]["text"].asString().empty());
    const std::vector<std::string> lines = logs();
    const auto entry = std::find(lines.begin(), lines.end(), tagged[0]["text"].asString());
    // Both iterators point into the same vector, so comparing them compares positions. If the
    // entry's line were absent, its iterator would be the end and the check would fail.
    EXPECT_LT(entry, std::find(lines.begin(), lines.end(), "phone")) << "the entry's line comes before the launch";
    EXPECT_NE(eng::Application::instance(), nullptr);
}

TEST_F(GameAppLaunch, KeepsAViewThatAlreadyExists) {
    startHost();
    // Starting the host and launching the game separately leaves room to set a view in between.
    // The launch must then keep it and choose from its frame: 2048 / 1536 gives the "iPad" line
    // and a width of 1440.
    eng::Director::instance().setView(new eng::View("existing", {1536, 2048}));
    launchGame();
    EXPECT_EQ(eng::Director::instance().view()->name(), "existing");
    const std::vector<std::string> lines = logs();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "iPad"), lines.end());
    EXPECT_EQ(tree()["design"][0].asNumber(), 1440);
}

TEST_F(GameAppLaunch, AsksForTheSurfaceItNeeds) {
    // Six distinct values, none of them an expected one, so the test passes only if
    // initSurfaceAttributes writes every field.
    eng::View::setSurfaceAttributes({1, 2, 3, 4, 5, 6});
    GameApp app;
    app.initSurfaceAttributes();
    const eng::SurfaceAttributes bits = eng::View::surfaceAttributes();
    EXPECT_EQ(bits.red, 8);
    EXPECT_EQ(bits.green, 8);
    EXPECT_EQ(bits.blue, 8);
    EXPECT_EQ(bits.alpha, 8);
    EXPECT_EQ(bits.depth, 24);
    EXPECT_EQ(bits.stencil, 8);
}

TEST_F(GameAppLaunch, BackgroundStopsTheLoopAndPausesTheMusicUntilForeground) {
    launch();
    run("wait 1\nbackground");
    std::vector<eng::Json> director = events("director");
    ASSERT_EQ(director.size(), 1u);
    EXPECT_EQ(director[0]["op"].asString(), "stopAnimation");
    // Reading from 0.9 s, just before the switch at about 1 s, leaves out the audio of the launch
    // itself.
    EXPECT_EQ(audio(0.9), std::vector<std::string>{"pauseMusic"});
    EXPECT_FALSE(eng::Director::instance().isAnimating());

    // Twenty seconds away: the intro's timeline does not move.
    run("wait 20");
    EXPECT_TRUE(events("scene", 0.5).empty());
    EXPECT_TRUE(audio(1.5).empty()) << "no narration while in the background";

    // This is the host's virtual clock, so the twenty seconds away cost no real waiting. The later
    // checks are measured from this moment.
    const double back = host->virtualTime();
    run("foreground");
    director = events("director");
    // The list is read from the start again, so the earlier stopAnimation is still at index 0.
    ASSERT_EQ(director.size(), 2u);
    EXPECT_EQ(director[1]["op"].asString(), "startAnimation");
    // The small step back keeps an event stamped at the very moment of return inside the range.
    EXPECT_EQ(audio(back - 0.01), std::vector<std::string>{"resumeMusic"});
    EXPECT_TRUE(eng::Director::instance().isAnimating());

    // The intro resumes where it stopped: the hand-over comes 16.8 s later.
    runUntil(back + 17.5);
    const std::vector<eng::Json> scenes = events("scene", 0.5);
    ASSERT_EQ(scenes.size(), 1u);
    // About 1 s of the intro ran before the background, so 16.8 s remain of roughly 17.8. The
    // hand-over can only fall on a frame, hence a tolerance of one frame plus a little for
    // rounding. Had the time away counted, it would have come much sooner.
    EXPECT_NEAR(scenes[0]["t"].asNumber() - back, 16.8, 1.0 / 60 + 1e-6);
}

}  // namespace
