// The intro: first-start defaults, the preload at set-up, its layout, the timeline of cues and the
// hand-over to the title, and the skip button.
#include <algorithm>

#include "engine/automation/EventLog.h"
#include "engine/storage/Settings.h"
#include "tests/game/GameTest.h"

namespace {

// Launches the game and follows the intro on virtual time, so that nineteen seconds of cues can be
// checked without waiting for them. Set-up is checked straight after launch, before the test runs
// a frame; the timeline and the skip button are checked by running to chosen moments and reading
// the log's timestamps. Settings tests that need earlier choices write them between startHost and
// launchGame. This constant is the tolerance for cue times: a cue can land up to one frame away
// from its nominal second.
constexpr double kFrame = 1.0 / 60;

// Virtual time of the first audio event "op file" (-1 when absent).
double timeOf(const std::vector<eng::Json>& events, const std::string& op, const std::string& file) {
    for (const eng::Json& event : events)
        if (event["op"].asString() == op && event["file"].asString() == file) return event["t"].asNumber();
    // Launch is time zero, so -1 cannot be mistaken for a real cue.
    return -1;
}

// A device language and the value of `kor` that a first start must store for it.
struct FirstStart {
    const char* name;
    eng::Language language;
    bool kor;
};
void PrintTo(const FirstStart& c, std::ostream* out) { *out << c.name; }

class IntroFirstStart : public GameTest, public ::testing::WithParamInterface<FirstStart> {};

TEST_P(IntroFirstStart, StoresTheDefaultsWithOneFlushBeforeAnythingElse) {
    launch({{1080, 1920}, GetParam().language});
    const auto& settings = eng::Settings::instance();
    EXPECT_TRUE(settings.getBool("firstStart"));
    // The fallback is the opposite of the expected value, so a key that was not stored fails the
    // check: for Korean the fallback is false and true is expected.
    EXPECT_EQ(settings.getBool("kor", !GetParam().kor), GetParam().kor);
    EXPECT_TRUE(settings.getBool("sound"));

    // Each event becomes "key=value", or just "flush". Comparing the whole list fixes the order
    // and the number of writes as well as the values, so a second flush or a repeated key would
    // fail.
    std::vector<std::string> writes;
    for (const eng::Json& event : events("settings"))
        writes.push_back(event["op"].asString() == "flush" ? "flush"
                                                           : event["key"].asString() + "=" + event["value"].dump());
    EXPECT_EQ(writes,
              (std::vector<std::string>{"firstStart=true", std::string("kor=") + (GetParam().kor ? "true" : "false"),
                                        "sound=true", "flush"}));
    // The defaults come before the preload, which comes before any picture is loaded.
    const std::vector<eng::Json>& all = eng::EventLog::instance().captured();
    // Returns a position in the one captured log, so comparing two results tells which kind of
    // event came first.
    auto firstOf = [&](const char* kind) {
        return std::find_if(all.begin(), all.end(), [&](const eng::Json& e) { return e["kind"].asString() == kind; });
    };
    EXPECT_LT(firstOf("settings"), firstOf("audio"));
}

// Any language but Korean counts as English here, which is what the "other" case pins down.
INSTANTIATE_TEST_SUITE_P(Languages, IntroFirstStart,
                         ::testing::Values(FirstStart{"korean", eng::Language::Korean, true},
                                           FirstStart{"english", eng::Language::English, false},
                                           FirstStart{"other", eng::Language::Other, false}),
                         [](const ::testing::TestParamInfo<FirstStart>& info) { return info.param.name; });

class Intro : public GameTest {};

// firstStart already true is what marks a later launch. Both choices differ from the defaults a
// first start would store on this device, so an overwrite would show.
TEST_F(Intro, ASecondLaunchRewritesNothing) {
    // The child chose English and sound off on a Korean device.
    startHost({{1080, 1920}, eng::Language::Korean});
    auto& settings = eng::Settings::instance();
    settings.setBool("firstStart", true);
    settings.setBool("kor", false);
    settings.setBool("sound", false);
    settings.flush();
    // Storing the choices logs settings events of its own; they are dropped so that the empty
    // check below sees just what the game writes.
    clearEvents();
    launchGame();
    run("frames 2");
    EXPECT_TRUE(events("settings").empty());
    EXPECT_FALSE(settings.getBool("kor", true));
    EXPECT_FALSE(settings.getBool("sound", true));
}

// The test runs no frame after launch, so the log holds what set-up itself asked for.
TEST_F(Intro, SetUpPreloadsTheCatalogueAfterSettingTheMusicVolume) {
    launch();
    const std::vector<eng::Json> sounds = events("audio");
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds[0]["op"].asString(), "musicVolume");
    EXPECT_DOUBLE_EQ(sounds[0]["value"].asNumber(), 0.5);
    size_t preloads = 0;
    // rfind with position 0 tests for a prefix, and the resulting bool adds 0 or 1 to the count.
    for (const eng::Json& event : sounds) preloads += event["op"].asString().rfind("preload", 0) == 0;
    EXPECT_EQ(preloads, 39u);
    // 39 preloads and the volume make 40 events; a 41st would be some other sound call.
    EXPECT_EQ(sounds.size(), preloads + 1) << "nothing plays during set-up";
}

// `W` is the design width expected for the frame, against a fixed height of 1920.
struct IntroScreen {
    const char* name;
    eng::Size frame;
    float W;
    float openingScale;
};
void PrintTo(const IntroScreen& c, std::ostream* out) { *out << c.name; }

class IntroLayout : public GameTest, public ::testing::WithParamInterface<IntroScreen> {};

TEST_P(IntroLayout, PlacesItsPicturesForTheScreen) {
    const IntroScreen& c = GetParam();
    const float H = 1920;
    launch({c.frame});
    const eng::Json layer = screen();
    EXPECT_EQ(layer["type"].asString(), "LayerColor");
    // vec reads the first two numbers, here red and green, so blue is checked on its own.
    EXPECT_EQ(vec(layer["color"]), eng::Vec2(29, 32)) << "dark blue";
    EXPECT_EQ(layer["color"][2].asNumber(), 83);

    const eng::Json* opening = find(layer, image("splash/splash1.png"));
    ASSERT_NE(opening, nullptr);
    EXPECT_FLOAT_EQ(float((*opening)["scale"][0].asNumber()), c.openingScale);
    EXPECT_EQ(vec((*opening)["position"]), eng::Vec2(c.W / 2, H / 2));
    EXPECT_EQ((*opening)["z"].asNumber(), 20);

    const std::vector<const eng::Json*> sparkles = findAll(layer, image("fire.png"));
    ASSERT_EQ(sparkles.size(), 30u);
    // The sparkles are scattered, so ranges are checked, not exact places. The upper bounds are
    // exclusive: x may be 0 but not `W`.
    for (const eng::Json* sparkle : sparkles) {
        const eng::Vec2 p = vec((*sparkle)["position"]);
        EXPECT_TRUE(p.x >= 0 && p.x < c.W && p.y >= 0 && p.y < H) << p.x << "," << p.y;
        const double scale = (*sparkle)["scale"][0].asNumber();
        EXPECT_TRUE(scale >= 0.5 && scale < 1.0) << scale;
        EXPECT_EQ((*sparkle)["z"].asNumber(), 0);
        EXPECT_EQ((*sparkle)["actions"].asNumber(), 1);
    }

    const eng::Json* monster = find(layer, image("splash/monster.png"));
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(vec((*monster)["anchor"]), eng::Vec2(1, 1));
    // Anchored by its top right corner, the monster starts 500 right of and 200 above the screen's
    // corner, at (1580, 2120) on the phone.
    EXPECT_EQ(vec((*monster)["position"]), eng::Vec2(c.W + 500, H + 200));
    EXPECT_EQ((*monster)["z"].asNumber(), 3);
    const eng::Json* earth = find(layer, image("splash/earth.png"));
    ASSERT_NE(earth, nullptr);
    EXPECT_EQ(vec((*earth)["anchor"]), eng::Vec2(0, 0));
    // The Earth is anchored by its bottom left corner and starts 600 outside the screen both ways;
    // the timeline test follows it to -100.
    EXPECT_EQ(vec((*earth)["position"]), eng::Vec2(-600, -600));
    EXPECT_EQ((*earth)["z"].asNumber(), 2);
    const eng::Json* skip = find(layer, image("splash/skip.png"));
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ((*skip)["type"].asString(), "Button");
    EXPECT_EQ(vec((*skip)["position"]), eng::Vec2(c.W - 200, 300));
    EXPECT_EQ((*skip)["z"].asNumber(), 3);
}

// The tablet's opening picture is scaled by 1440 / 1080, about 1.333, the ratio of the two design
// widths.
INSTANTIATE_TEST_SUITE_P(Screens, IntroLayout,
                         ::testing::Values(IntroScreen{"phone", {1080, 1920}, 1080, 1.0f},
                                           IntroScreen{"tablet", {1536, 2048}, 1440, 1440.0f / 1080}),
                         [](const ::testing::TestParamInfo<IntroScreen>& info) { return info.param.name; });

TEST_F(Intro, TheTimelinePlaysItsCuesAndHandsOverAt17_8Seconds) {
    launch();
    // Chosen just before the third voice cue at 12 seconds: the Earth must still be at its start.
    // By 15.1 it must have arrived.
    runUntil(11.9);
    EXPECT_EQ(vec(onScreen(image("splash/earth.png"))["position"]), eng::Vec2(-600, -600))
        << "the Earth waits for the shake to end";
    runUntil(15.1);
    const eng::Json earth = onScreen(image("splash/earth.png"));
    EXPECT_NEAR(earth["position"][0].asNumber(), -100, 1e-3);
    EXPECT_NEAR(earth["position"][1].asNumber(), -100, 1e-3);
    // The hand-over at 17.8 plus the half-second fade ends at 18.3, so at 19 the title is the
    // running scene.
    runUntil(19);

    const std::vector<eng::Json> sounds = events("audio");
    EXPECT_NEAR(timeOf(sounds, "clip", "sound/meteor.mp3"), 2, kFrame);
    EXPECT_NEAR(timeOf(sounds, "effect", "sound/op1_e.mp3"), 2, kFrame);
    EXPECT_NEAR(timeOf(sounds, "effect", "sound/op2_e.mp3"), 6, kFrame);
    EXPECT_NEAR(timeOf(sounds, "effect", "sound/op3_e.mp3"), 12, kFrame);

    // Starting just after zero leaves out scene events stamped at launch, so the hand-over must be
    // the sole change.
    std::vector<eng::Json> changes = events("scene", 0.001);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["op"].asString(), "replace");
    EXPECT_EQ(changes[0]["to"].asString(), "Splash");
    EXPECT_EQ(changes[0]["transition"].asString(), "fade");
    EXPECT_DOUBLE_EQ(changes[0]["duration"].asNumber(), 0.5);
    EXPECT_NEAR(changes[0]["t"].asNumber(), 17.8, kFrame);
    EXPECT_EQ(screen()["class"].asString(), "Splash");
}

// The log need not be empty with sound off: preloading, the volume and the stop calls are allowed,
// while an effect, a clip or music is a failure. The title must still be reached.
TEST_F(Intro, WithSoundOffItRunsTheSameSilently) {
    startHost();
    eng::Settings::instance().setBool("firstStart", true);
    eng::Settings::instance().setBool("sound", false);
    launchGame();
    runUntil(19);
    for (const std::string& call : audio()) {
        EXPECT_TRUE(call.rfind("preload", 0) == 0 || call == "musicVolume" || call == "stopEffects" ||
                    call == "stopClips")
            << call;
    }
    EXPECT_EQ(screen()["class"].asString(), "Splash");
}

TEST_F(Intro, SkipActsOnThePressOnceAndStopsTheSounds) {
    launch();
    // At 2.5 seconds the meteor and the first voice have been started and the cue at 6 is still to
    // come.
    runUntil(2.5);
    const eng::Json skip = onScreen(image("splash/skip.png"));
    ASSERT_FALSE(skip.isNull());
    const eng::Vec2 at = centre(skip);
    const double pressed = host->virtualTime();
    press(at);
    std::vector<eng::Json> changes = events("scene", 0.001);
    ASSERT_EQ(changes.size(), 1u) << "the press alone changes the scene";
    EXPECT_EQ(changes[0]["to"].asString(), "Splash");
    EXPECT_EQ(changes[0]["transition"].asString(), "fade");
    EXPECT_DOUBLE_EQ(changes[0]["duration"].asNumber(), 0.5);
    // The intro's sounds stop, then the title's set-up plays its own.
    EXPECT_EQ(audio(pressed - 1e-6),
              (std::vector<std::string>{"stopEffects", "stopClips", "stopEffects", "stopClips", "effect sound/door.mp3",
                                        "stopMusic", "effect sound/start_e.mp3"}));

    run("move " + std::to_string(at.x + 3) + " " + std::to_string(at.y) + "\nframes 1");
    release(at);
    // Runs past the cues at 6 and 12 seconds, so a timeline still going would have played op2_e
    // and shown up below.
    runUntil(13);
    EXPECT_EQ(events("scene", 0.001).size(), 1u) << "the rest of the touch does nothing more";
    EXPECT_EQ(timeOf(events("audio"), "effect", "sound/op2_e.mp3"), -1) << "the timeline stopped";
    EXPECT_EQ(screen()["class"].asString(), "Splash");
}

}  // namespace
