// The options scene pushed over another: what it shows for the stored settings, its sound toggle,
// its language buttons and description, and the way back.
#include <algorithm>

#include "engine/director/Director.h"
#include "engine/storage/Settings.h"
#include "front/option.h"
#include "tests/game/GameTest.h"

namespace {

// Opens the options scene over the running intro with chosen stored settings, then checks it
// through the dumped node tree and the timed event log. The fixture writes the settings before the
// game launches, pushes the scene and waits out the fade; the cases then press its buttons and
// compare what was stored, drawn and played after a noted virtual time. Two table-driven suites
// reuse the fixture, one for the look on entry and one for the music cue on leaving.
struct Stored {
    bool sound;
    bool kor;
};

class Options : public GameTest {
protected:
    // Launches with these settings, then pushes the options over the intro.
    void openOptions(Stored stored, eng::Size frame = {1080, 1920}) {
        startHost({frame});
        auto& settings = eng::Settings::instance();
        settings.setBool("firstStart", true);
        settings.setBool("sound", stored.sound);
        settings.setBool("kor", stored.kor);
        launchGame();
        run("frames 1");
        // Noted just before the push, so that queries from this time on cover what setting up the
        // scene does and leave out the launch.
        pushed = host->virtualTime();
        eng::Director::instance().pushScene(option::createScene(), eng::Transition::fade(0.5));
        // Longer than the 0.5 s fade, so the transition is over when the screen is read.
        run("wait 0.6");
        ASSERT_EQ(screen()["class"].asString(), "option");
        // W follows the shape of the frame while H stays 1920, so expected places are worked out
        // from W and not from a fixed 1080.
        W = float(tree()["visibleSize"][0].asNumber());
    }

    static NodeTest tagged(int tag) {
        return [tag](const eng::Json& n) { return n["type"].asString() == "Button" && n["tag"].asNumber() == tag; };
    }
    // Font and size pick out the description, because its text and position change with the
    // language.
    static bool isDescription(const eng::Json& n) {
        return n["type"].asString() == "Label" && n["font"].asString() == "Arial" && n["fontSize"].asNumber() == 35;
    }
    // Matches the start of the image name, since the rest changes between on and off; rfind with
    // position 0 can only match at the beginning.
    eng::Json soundToggle() const {
        return onScreen([](const eng::Json& n) {
            return n["type"].asString() == "Button" && n["image"].asString().rfind("option/onoff_", 0) == 0;
        });
    }
    // Turns the settings events into short strings in order, such as kor=true and then flush, so
    // one comparison checks key, value, order and that nothing else was written.
    std::vector<std::string> settingsWrites(double since) const {
        std::vector<std::string> out;
        for (const eng::Json& event : events("settings", since))
            out.push_back(event["op"].asString() == "flush" ? "flush"
                                                            : event["key"].asString() + "=" + event["value"].dump());
        return out;
    }

    double pushed = 0;
    float W = 1080;
    const float H = 1920;
};

TEST_F(Options, SetUpPausesTheMusicAndStopsTheEffects) {
    openOptions({true, false});
    // The small step back keeps events stamped with exactly the push time inside the range,
    // however its lower bound is compared.
    EXPECT_EQ(audio(pushed - 1e-6), (std::vector<std::string>{"stopEffects", "stopClips", "pauseMusic"}));
    const eng::Json layer = screen();
    EXPECT_EQ(layer["type"].asString(), "LayerColor");
    // vec yields two components, so only red and green are compared here.
    EXPECT_EQ(vec(layer["color"]), eng::Vec2(215, 215));
    EXPECT_NE(find(layer, image("option/option_back.jpg")), nullptr);
    const eng::Json credit = onScreen([](const eng::Json& n) { return n["font"].asString() == "fonts/BMJUA_ttf.ttf"; });
    EXPECT_EQ(vec(credit["position"]), eng::Vec2(W / 2, 250));
    EXPECT_EQ(std::count(credit["text"].asString().begin(), credit["text"].asString().end(), '\n'), 1) << "two lines";
    const eng::Json back = onScreen(image("option/back.png"));
    EXPECT_EQ(back["pressed"].asString(), "option/back_s.png");
    EXPECT_EQ(vec(back["position"]), eng::Vec2(120, H - 120));
}

struct Shown {
    const char* name;
    Stored stored;
    eng::Size frame;
};
void PrintTo(const Shown& c, std::ostream* out) { *out << c.name; }

class OptionsShown : public Options, public ::testing::WithParamInterface<Shown> {};

TEST_P(OptionsShown, ButtonsAndDescriptionShowTheStoredSettings) {
    const Shown& c = GetParam();
    openOptions(c.stored, c.frame);
    const bool tablet = W > 1080;
    // On a wide frame the toggle and the language buttons move 100 left and 20 down; the
    // description is checked without this shift.
    const eng::Vec2 shift = tablet ? eng::Vec2(-100, -20) : eng::Vec2(0, 0);

    const eng::Json sound = soundToggle();
    EXPECT_EQ(sound["image"].asString(), c.stored.sound ? "option/onoff_on.jpg" : "option/onoff_off.jpg");
    // On entry the pressed image is the off one for both stored values; after a toggle it follows
    // the state instead, as the toggle test below expects.
    EXPECT_EQ(sound["pressed"].asString(), "option/onoff_off.jpg");
    // With W = 1080 this is (810, 1280); the language buttons sit 210 higher and 95 to either
    // side, at (715, 1490) and (905, 1490).
    EXPECT_EQ(vec(sound["position"]), eng::Vec2(W * 3 / 4, (H + H) / 3) + shift);

    const eng::Json kor = onScreen(tagged(1));
    const eng::Json english = onScreen(tagged(2));
    EXPECT_EQ(kor["image"].asString(), c.stored.kor ? "option/btn_s.jpg" : "option/btn.jpg");
    EXPECT_EQ(english["image"].asString(), c.stored.kor ? "option/btn.jpg" : "option/btn_s.jpg");
    EXPECT_EQ(vec(kor["position"]), eng::Vec2(W * 3 / 4 - 95, (H + H) / 3 + 210) + shift);
    EXPECT_EQ(vec(english["position"]), eng::Vec2(W * 3 / 4 + 95, (H + H) / 3 + 210) + shift);
    EXPECT_NE(find(kor, text("한국어")), nullptr);
    EXPECT_NE(find(english, text("English")), nullptr);

    const eng::Json desc = onScreen(isDescription);
    const std::string& words = desc["text"].asString();
    // These are newlines, not lines: the Korean text has six lines and the English five.
    EXPECT_EQ(std::count(words.begin(), words.end(), '\n'), c.stored.kor ? 5 : 4);
    EXPECT_EQ(vec(desc["position"]),
              c.stored.kor ? eng::Vec2(W / 2 - 10, H / 2 - 60) : eng::Vec2(W / 2 + 5, H / 2 - 50));
    EXPECT_EQ(desc["z"].asNumber(), 1);
    EXPECT_EQ(desc["textColor"].dump(), "[0,0,0,255]");
}

INSTANTIATE_TEST_SUITE_P(Settings, OptionsShown,
                         ::testing::Values(Shown{"soundOnEnglish", {true, false}, {1080, 1920}},
                                           Shown{"soundOffKorean", {false, true}, {1080, 1920}},
                                           Shown{"tabletEnglish", {true, false}, {1536, 2048}}),
                         [](const ::testing::TestParamInfo<Shown>& info) { return info.param.name; });

// The setting changes on release, not on press, and each release stores the new value and flushes
// it. The button stays in place, so the same point serves both rounds.
TEST_F(Options, TheSoundToggleFlipsAndFlushesOnEachRelease) {
    openOptions({true, false});
    const eng::Vec2 at = centre(soundToggle());
    double before = host->virtualTime();
    press(at);
    EXPECT_TRUE(settingsWrites(before).empty()) << "nothing on the press";
    release(at);
    EXPECT_EQ(settingsWrites(before), (std::vector<std::string>{"sound=false", "flush"}));
    eng::Json sound = soundToggle();
    EXPECT_EQ(sound["image"].asString(), "option/onoff_off.jpg");
    EXPECT_EQ(sound["pressed"].asString(), "option/onoff_off.jpg");
    EXPECT_EQ(sound["disabled"].asString(), "option/onoff_on.jpg");

    before = host->virtualTime();
    tap(at);
    EXPECT_EQ(settingsWrites(before), (std::vector<std::string>{"sound=true", "flush"}));
    sound = soundToggle();
    EXPECT_EQ(sound["image"].asString(), "option/onoff_on.jpg");
    EXPECT_EQ(sound["pressed"].asString(), "option/onoff_on.jpg");
    EXPECT_EQ(sound["disabled"].asString(), "option/onoff_off.jpg");
    // openOptions waits 0.6 s after the push, so this range starts past the entry cues and covers
    // both toggles.
    EXPECT_TRUE(audio(pushed + 0.6).empty()) << "the toggle plays, stops and resumes nothing";
}

TEST_F(Options, LanguageButtonsStoreTheChoiceAndRewriteTheDescription) {
    openOptions({true, false});
    // Kept from entry, so that the return to English at the end is compared with the very text the
    // scene first showed.
    const std::string english = onScreen(isDescription)["text"].asString();
    double before = host->virtualTime();
    tap(centre(onScreen(tagged(1))));
    run("frames 1");
    EXPECT_EQ(settingsWrites(before), (std::vector<std::string>{"kor=true", "flush"}));
    EXPECT_EQ(onScreen(tagged(1))["image"].asString(), "option/btn_s.jpg");
    EXPECT_EQ(onScreen(tagged(2))["image"].asString(), "option/btn.jpg");
    eng::Json desc = onScreen(isDescription);
    const std::string korean = desc["text"].asString();
    EXPECT_NE(korean, english);
    EXPECT_EQ(vec(desc["position"]), eng::Vec2(W / 2 - 10, H / 2 - 60));

    // The selected button again: the same value stored, nothing visible changes.
    before = host->virtualTime();
    tap(centre(onScreen(tagged(1))));
    run("frames 1");
    EXPECT_EQ(settingsWrites(before), (std::vector<std::string>{"kor=true", "flush"}));
    EXPECT_EQ(onScreen(tagged(1))["image"].asString(), "option/btn_s.jpg");
    EXPECT_EQ(onScreen(isDescription)["text"].asString(), korean);

    before = host->virtualTime();
    tap(centre(onScreen(tagged(2))));
    run("frames 1");
    EXPECT_EQ(settingsWrites(before), (std::vector<std::string>{"kor=false", "flush"}));
    EXPECT_EQ(onScreen(tagged(1))["image"].asString(), "option/btn.jpg");
    EXPECT_EQ(onScreen(tagged(2))["image"].asString(), "option/btn_s.jpg");
    desc = onScreen(isDescription);
    EXPECT_EQ(desc["text"].asString(), english);
    EXPECT_EQ(vec(desc["position"]), eng::Vec2(W / 2 + 5, H / 2 - 50));
}

TEST_F(Options, BackPopsWithoutTransition) {
    openOptions({true, false});
    const eng::Vec2 at = centre(onScreen(image("option/back.png")));
    const double before = host->virtualTime();
    press(at);
    EXPECT_TRUE(events("scene", before).empty()) << "nothing on the press";
    release(at);
    const std::vector<eng::Json> changes = events("scene", before);
    // Guards the index below and also proves that one release makes one scene change.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["op"].asString(), "pop");
    EXPECT_EQ(changes[0]["transition"].asString(), "none");
    run("frames 1");
    // The intro alone is left on the stack, so the pop uncovered the scene that was there before
    // the push.
    EXPECT_EQ(tree()["scenes"].size(), 1u);
    EXPECT_EQ(screen()["class"].asString(), "firstSplash");
}

// The music paused on entry comes back on the way out only when sound is on as the child leaves;
// with sound switched off it is stopped, not left paused for something else to resume.
struct Leaving {
    const char* name;
    bool storedSound;
    // Taps on the sound button before leaving. Their parity decides the outcome: on with 2 taps
    // ends on, off with 1 tap also ends on, and both expect the music to resume.
    int toggles;
    const char* music;
};
void PrintTo(const Leaving& c, std::ostream* out) { *out << c.name; }

class OptionsLeft : public Options, public ::testing::WithParamInterface<Leaving> {};
INSTANTIATE_TEST_SUITE_P(Sound, OptionsLeft,
                         ::testing::Values(Leaving{"onUntouched", true, 0, "resumeMusic"},
                                           Leaving{"switchedOff", true, 1, "stopMusic"},
                                           Leaving{"offUntouched", false, 0, "stopMusic"},
                                           Leaving{"switchedOn", false, 1, "resumeMusic"},
                                           Leaving{"offAndOnAgain", true, 2, "resumeMusic"}),
                         [](const ::testing::TestParamInfo<Leaving>& info) { return info.param.name; });

TEST_P(OptionsLeft, BackResumesTheMusicOnlyWithSoundOn) {
    const Leaving& c = GetParam();
    openOptions({c.storedSound, false});
    for (int i = 0; i < c.toggles; ++i) tap(centre(soundToggle()));
    // Taken after the toggles, so the list holds what leaving alone caused; the exact match also
    // shows that the back button plays no effect of its own.
    const double before = host->virtualTime();
    tap(centre(onScreen(image("option/back.png"))));
    EXPECT_EQ(audio(before), std::vector<std::string>{c.music});
}

}  // namespace
