// The title: its layout on phone and tablet, the language of its pictures and start line, its
// arrival sounds, and its three buttons.
#include "engine/director/Director.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "front/Splash.h"
#include "tests/game/GameTest.h"

namespace {

// Puts the title on screen without playing through the intro, then reads the tree for its layout
// and the event log for its sounds and scene changes. Most tests go through openTitle; those that
// need stored settings start the host, write them and launch the game themselves, because the
// settings must be in place before the game starts. In both cases `arrived` is noted just before
// the scene is replaced, so that the title's own sounds can be told from the launch's. Button
// tests note the time before the touch and look at events after it.
class Title : public GameTest {
protected:
    // Launches, then replaces the intro by a title at once.
    void openTitle(const LaunchOptions& options = {}) {
        launch(options);
        run("frames 1");
        arrived = host->virtualTime();
        eng::Director::instance().replaceScene(Splash::createScene());
        run("frames 1");
        ASSERT_EQ(screen()["class"].asString(), "Splash");
    }

    // Returns a reference into `layer`, which must therefore outlive it. A missing node is
    // recorded as a failure and replaced by a static null value, since ASSERT cannot be used in a
    // function that returns a value.
    const eng::Json& node(const eng::Json& layer, const NodeTest& test) {
        const eng::Json* found = find(layer, test);
        EXPECT_NE(found, nullptr);
        static const eng::Json none;
        return found ? *found : none;
    }

    double arrived = 0;
};

// One screen to test: `tablet` chooses the expected numbers, `device` the expected pictures.
struct TitleScreen {
    const char* name;
    eng::Size frame;
    eng::Language device;
    bool tablet;
};
// GoogleTest finds this by the argument's type and prints the name in place of raw bytes.
void PrintTo(const TitleScreen& c, std::ostream* out) { *out << c.name; }

class TitleLayout : public Title, public ::testing::WithParamInterface<TitleScreen> {};

TEST_P(TitleLayout, BuildsTheScreenForItsShapeAndTheDeviceLanguage) {
    const TitleScreen& c = GetParam();
    openTitle({c.frame, c.device});
    // The design height stays 1920 and the width follows the shape: 1536 x 2048 gives 1920 * 0.75
    // = 1440.
    const float W = c.tablet ? 1440 : 1080, H = 1920;
    const bool korean = c.device == eng::Language::Korean;
    const eng::Json layer = screen();
    EXPECT_EQ(layer["type"].asString(), "Layer");

    const eng::Json& background = node(layer, image(c.tablet ? "splash/background-ipad.jpg" : "splash/background.jpg"));
    EXPECT_EQ(vec(background["position"]), eng::Vec2(W / 2, H / 2));
    EXPECT_EQ(background["z"].asNumber(), 0);

    const eng::Json& first = node(layer, text("Ostrevan"));
    EXPECT_EQ(first["fontSize"].asNumber(), c.tablet ? 60 : 50);
    EXPECT_EQ(vec(first["position"]), c.tablet ? eng::Vec2(150, 1400) : eng::Vec2(100, 1400));
    // With this anchor the position is the left edge of the text at mid-height, so both titles
    // grow to the right from it.
    EXPECT_EQ(vec(first["anchor"]), eng::Vec2(0, 0.5f));
    EXPECT_EQ(first["z"].asNumber(), 3);
    const eng::Json& second = node(layer, text("Brasslo"));
    EXPECT_EQ(second["fontSize"].asNumber(), c.tablet ? 100 : 80);
    EXPECT_EQ(vec(second["position"]), c.tablet ? eng::Vec2(300, 1310) : eng::Vec2(250, 1310));
    EXPECT_EQ(first["textColor"].dump(), "[255,255,255,255]");
    EXPECT_EQ(second["textColor"].dump(), "[221,250,177,255]");

    const eng::Json& face = node(layer, image("splash/face.png"));
    EXPECT_EQ(vec(face["anchor"]), eng::Vec2(1, 0));
    EXPECT_FLOAT_EQ(float(face["scale"][0].asNumber()), c.tablet ? 0.945f : 1.0f);
    // The anchor is the bottom right corner, so the face touches the right edge. Its foot is at
    // 960 - 163 = 797 on the phone and 960 - 155 = 805 on the tablet.
    EXPECT_EQ(vec(face["position"]), eng::Vec2(W, H / 2 - (c.tablet ? 155 : 163)));

    const eng::Json& start = node(layer, image(korean ? "splash/start.png" : "splash/start-en.png"));
    EXPECT_EQ(start["pressed"].asString(), korean ? "splash/start_s.png" : "splash/start-en_s.png");
    // The disabled picture is the pressed one, so the button keeps its pressed look once it has
    // disabled itself.
    EXPECT_EQ(start["disabled"].asString(), korean ? "splash/start_s.png" : "splash/start-en_s.png");
    EXPECT_EQ(vec(start["position"]), eng::Vec2(W / 2, H / 2));

    const eng::Json& opening = node(layer, image("splash/opening.png"));
    // The expected place depends on the picture's own size: one 200 wide on the phone would sit at
    // x = 1080 - 120 = 960.
    const eng::Vec2 size = vec(opening["size"]);
    EXPECT_NEAR(opening["position"][0].asNumber(), W - 0.6 * size.x, 1e-3);
    EXPECT_NEAR(opening["position"][1].asNumber(), H - size.y, 0.5) << "bobbing from its place";

    const eng::Json& picture = node(layer, image(korean ? "splash/puzzle-ko.png" : "splash/puzzle-en.png"));
    // 240 on the phone, 420 on the tablet. The height gets half a unit of tolerance, as for the
    // opening button.
    EXPECT_EQ(picture["position"][0].asNumber(), W / 2 - 300);
    EXPECT_NEAR(picture["position"][1].asNumber(), H / 2, 0.5);
    for (const eng::Json* item : {&face, &start, &opening, &picture}) EXPECT_EQ((*item)["z"].asNumber(), 3);
}

INSTANTIATE_TEST_SUITE_P(Screens, TitleLayout,
                         ::testing::Values(TitleScreen{"phoneEnglish", {1080, 1920}, eng::Language::English, false},
                                           TitleScreen{"phoneKorean", {1080, 1920}, eng::Language::Korean, false},
                                           TitleScreen{"tabletKorean", {1536, 2048}, eng::Language::Korean, true}),
                         [](const ::testing::TestParamInfo<TitleScreen>& info) { return info.param.name; });

// Device and stored language disagree on purpose: the voice must be the Korean start_k while the
// picture stays English. firstStart is set because a first launch would store its own defaults
// over `kor`.
TEST_F(Title, ArrivalStopsEffectsAndSpeaksTheStoredLanguageNotTheDevices) {
    startHost({{1080, 1920}, eng::Language::English});
    auto& settings = eng::Settings::instance();
    settings.setBool("firstStart", true);
    settings.setBool("sound", true);
    settings.setBool("kor", true);
    launchGame();
    run("frames 1");
    arrived = host->virtualTime();
    eng::Director::instance().replaceScene(Splash::createScene());
    run("frames 1");
    // The tiny step back lets in events stamped exactly at `arrived`, which the strict comparison
    // in events would drop.
    EXPECT_EQ(audio(arrived - 1e-6), (std::vector<std::string>{"stopEffects", "stopClips", "effect sound/door.mp3",
                                                               "stopMusic", "effect sound/start_k.mp3"}));
    EXPECT_FALSE(onScreen(image("splash/start-en.png")).isNull()) << "the button follows the device";
}

// The two stop calls are still made with sound off; the door, the stopMusic and the voice are what
// disappear.
TEST_F(Title, WithSoundOffArrivalOnlyStopsTheEffects) {
    startHost();
    eng::Settings::instance().setBool("firstStart", true);
    eng::Settings::instance().setBool("sound", false);
    launchGame();
    run("frames 1");
    arrived = host->virtualTime();
    eng::Director::instance().replaceScene(Splash::createScene());
    run("frames 1");
    EXPECT_EQ(audio(arrived - 1e-6), (std::vector<std::string>{"stopEffects", "stopClips"}));
}

// The scene change must be logged in the press's own frame. The move and release that follow
// belong to the same touch and must not add a second one.
TEST_F(Title, OpeningButtonReplaysTheIntroOnThePressOncePerTouch) {
    openTitle();
    const eng::Vec2 at = centre(onScreen(image("splash/opening.png")));
    const double before = host->virtualTime();
    press(at);
    std::vector<eng::Json> changes = events("scene", before);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["to"].asString(), "firstSplash");
    EXPECT_EQ(changes[0]["transition"].asString(), "fade");
    EXPECT_DOUBLE_EQ(changes[0]["duration"].asNumber(), 0.5);
    run("move " + std::to_string(at.x + 4) + " " + std::to_string(at.y) + "\nframes 1");
    release(at);
    // One second outlasts the half-second fade, so the running scene is the intro itself by the
    // time its class is read.
    run("wait 1");
    EXPECT_EQ(events("scene", before).size(), 1u);
    EXPECT_EQ(screen()["class"].asString(), "firstSplash");
}

// Unlike the opening button, this one must stay silent and change nothing until the finger lifts.
TEST_F(Title, PicturePuzzleButtonOpensTheChooserOnRelease) {
    openTitle();
    const eng::Vec2 at = centre(onScreen(image("splash/puzzle-en.png")));
    const double before = host->virtualTime();
    press(at);
    EXPECT_TRUE(audio(before).empty()) << "nothing on the press";
    EXPECT_TRUE(events("scene", before).empty());
    release(at);
    EXPECT_EQ(audio(before), (std::vector<std::string>{"effect sound/door.mp3", "music sound/back2.mp3"}))
        << "the door, then the chooser's music";
    std::vector<eng::Json> changes = events("scene", before);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["to"].asString(), "PuzzlePickScene");
    EXPECT_EQ(changes[0]["transition"].asString(), "slideFromTop");
    EXPECT_DOUBLE_EQ(changes[0]["duration"].asNumber(), 0.5);
}

TEST_F(Title, StartButtonActsOnReleaseAndDisablesItself) {
    openTitle();
    eng::Button* start = nullptr;
    // Walks the live nodes instead of the JSON tree, because the test needs the button object to
    // ask isEnabled before and after the release. The first child of the scene is the same layer
    // that screen reads.
    for (eng::Node* child : eng::Director::instance().runningScene()->children()[0]->children())
        if (auto* button = dynamic_cast<eng::Button*>(child); button && button->normalImage() == "splash/start-en.png")
            start = button;
    ASSERT_NE(start, nullptr);
    const eng::Vec2 at = centre(onScreen(image("splash/start-en.png")));
    const double before = host->virtualTime();
    press(at);
    EXPECT_TRUE(events("scene", before).empty()) << "nothing on the press";
    // The press alone must leave the button enabled, which ties the disabling checked at the end
    // to the release.
    EXPECT_TRUE(start->isEnabled());
    release(at);
    std::vector<eng::Json> changes = events("scene", before);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["op"].asString(), "replace");
    EXPECT_EQ(changes[0]["to"].asString(), "firstPuzzle");
    EXPECT_EQ(changes[0]["transition"].asString(), "fade");
    EXPECT_DOUBLE_EQ(changes[0]["duration"].asNumber(), 0.5);
    // The title is still fading out: its start button no longer takes touches.
    EXPECT_FALSE(start->isEnabled());
}

}  // namespace
