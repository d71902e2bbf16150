// The sound cues: which file on which channel, the language, the gate on "sound", and the preload
// order of the catalogue. The audio facilities record every call in the event log.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/automation/EventLog.h"
#include "engine/base/Random.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"
#include "sound/soundController.h"

namespace {

// Drives one soundController against an in-memory settings store and reads back the audio events
// left in the captured event log. A case sets the two switches through settings(), which also
// empties the log, then makes its calls and compares the lines from played() with the expected
// ones. The table of cues serves both the test with sound on and the test with sound off.
// Settings, log and random generator are reached through process-wide access, so SetUp() puts them
// in a known state before each case.
class SoundCues : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Settings::instance().openInMemory();
        eng::EventLog::instance().setCapture(true);
        // The praise test depends on random draws; a fixed seed keeps whatever is taken from the
        // engine's generator the same from run to run.
        eng::seedRandom(7);
    }

    // Clearing comes last, so nothing logged by earlier cues or by the two writes can appear in
    // what played() returns next.
    void settings(bool sound, bool kor) {
        eng::Settings::instance().setBool("sound", sound);
        eng::Settings::instance().setBool("kor", kor);
        eng::EventLog::instance().clearCaptured();
    }

    // Audio calls as "op file" (or "op" alone), in order.
    static std::vector<std::string> played() {
        std::vector<std::string> out;
        for (const eng::Json& event : eng::EventLog::instance().captured()) {
            // Other kinds of event share the log, and the expected lists hold audio calls alone.
            if (event["kind"].asString() != "audio") continue;
            std::string line = event["op"].asString();
            // File and loop are optional parts of an event: "stopMusic" has neither, an effect has
            // a file alone, and looping music has both, which gives "music sound/back2.mp3 loop".
            if (event.find("file")) line += " " + event["file"].asString();
            if (event.find("loop")) line += event["loop"].asBool() ? " loop" : " once";
            out.push_back(line);
        }
        return out;
    }

    // Declared before the controller, so the engine is built first and destroyed last.
    eng::Engine engine;
    soundController audio;
};

// One row of the table: a call with its argument already bound, such as gameOpening(2), and the
// exact lines expected with "kor" true and with "kor" false. An empty list means that the call
// must leave no audio event.
struct Cue {
    const char* name;
    std::function<void(soundController&)> call;
    std::vector<std::string> korean;
    std::vector<std::string> english;
};

// The rows include arguments outside the known range: gameOpening(0) and gameOpening(4) must stay
// silent, while puzzleNaration(7) still starts the background music and only lacks a narration.
// The operation is part of each line because the channel can change with the language: narration 5
// is an effect in Korean and a clip in English.
const std::vector<Cue>& gatedCues() {
    // clang-format off
    static const std::vector<Cue> cues = {
        {"splashSound", [](soundController& s) { s.splashSound(); },
         {"stopMusic", "effect sound/start_k.mp3"}, {"stopMusic", "effect sound/start_e.mp3"}},
        {"gameOpening1", [](soundController& s) { s.gameOpening(1); },
         {"clip sound/meteor.mp3", "effect sound/op1_k.mp3"}, {"clip sound/meteor.mp3", "effect sound/op1_e.mp3"}},
        {"gameOpening2", [](soundController& s) { s.gameOpening(2); },
         {"effect sound/op2_k.mp3"}, {"effect sound/op2_e.mp3"}},
        {"gameOpening3", [](soundController& s) { s.gameOpening(3); },
         {"effect sound/op3_k.mp3"}, {"effect sound/op3_e.mp3"}},
        {"gameOpening0", [](soundController& s) { s.gameOpening(0); }, {}, {}},
        {"gameOpening4", [](soundController& s) { s.gameOpening(4); }, {}, {}},
        {"puzzleClick", [](soundController& s) { s.puzzleClick(); },
         {"effect sound/latch_click.mp3"}, {"effect sound/latch_click.mp3"}},
        {"puzzleWrong", [](soundController& s) { s.puzzleWrong(); },
         {"effect sound/wrong.mp3"}, {"effect sound/wrong.mp3"}},
        {"startGameBackgroundSound", [](soundController& s) { s.startGameBackgroundSound(); },
         {"music sound/game_back.mp3 loop"}, {"music sound/game_back.mp3 loop"}},
        {"startGameBackgroundSound2", [](soundController& s) { s.startGameBackgroundSound2(); },
         {"music sound/back2.mp3 loop"}, {"music sound/back2.mp3 loop"}},
        {"gameEnding", [](soundController& s) { s.gameEnding(); },
         {"music sound/ending.mp3 loop", "clip sound/ending_nar_k.ogg"},
         {"music sound/ending.mp3 loop", "effect sound/ending_nar_e.mp3"}},
        {"doorOpen", [](soundController& s) { s.doorOpen(); },
         {"effect sound/door.mp3"}, {"effect sound/door.mp3"}},
        {"puzzleNaration3", [](soundController& s) { s.puzzleNaration(3); },
         {"music sound/game_back.mp3 loop", "effect sound/p3_n_k.mp3"},
         {"music sound/game_back.mp3 loop", "effect sound/p3_n_e.mp3"}},
        {"puzzleNaration5", [](soundController& s) { s.puzzleNaration(5); },
         {"music sound/game_back.mp3 loop", "effect sound/p5_n_k.mp3"},
         {"music sound/game_back.mp3 loop", "clip sound/p5_n_e.ogg"}},
        {"puzzleNaration6", [](soundController& s) { s.puzzleNaration(6); },
         {"music sound/game_back.mp3 loop", "effect sound/p6_n_k.mp3"},
         {"music sound/game_back.mp3 loop", "effect sound/p6_n_e.mp3"}},
        {"puzzleNaration7", [](soundController& s) { s.puzzleNaration(7); },
         {"music sound/game_back.mp3 loop"}, {"music sound/game_back.mp3 loop"}},
        {"popUp", [](soundController& s) { s.popUp(); }, {"effect sound/tada.mp3"}, {"effect sound/tada.mp3"}},
        {"letsrock", [](soundController& s) { s.letsrock(); },
         {"effect sound/rock_and_roll_k.mp3"}, {"effect sound/rock_and_roll_e.mp3"}},
    };
    // clang-format on
    return cues;
}

TEST_F(SoundCues, EachCuePlaysItsFilesInTheStoredLanguage) {
    for (const Cue& cue : gatedCues()) {
        settings(true, true);
        cue.call(audio);
        // Comparing whole vectors checks order and number too: for splashSound, stopMusic has to
        // come before the effect, and an extra call fails the row.
        EXPECT_EQ(played(), cue.korean) << cue.name << " in Korean";
        settings(true, false);
        cue.call(audio);
        EXPECT_EQ(played(), cue.english) << cue.name << " in English";
    }
}

TEST_F(SoundCues, WithSoundOffNoGatedCueMakesAnyCall) {
    for (const Cue& cue : gatedCues()) {
        for (bool kor : {true, false}) {
            settings(false, kor);
            cue.call(audio);
            // The gate covers more than playing: splashSound must not even log its stopMusic when
            // sound is off.
            EXPECT_EQ(played(), std::vector<std::string>{}) << cue.name;
        }
    }
}

TEST_F(SoundCues, StopPauseAndResumeActWithSoundOff) {
    settings(false, false);
    audio.soundStop();
    audio.backgroundSoundStop();
    audio.backgroundSoundPause();
    audio.backgroundSoundResume();
    // Four calls give five lines, since soundStop() has to silence effects and clips, which are
    // separate channels.
    EXPECT_EQ(played(),
              (std::vector<std::string>{"stopEffects", "stopClips", "stopMusic", "pauseMusic", "resumeMusic"}));
}

TEST_F(SoundCues, PraiseDrawsEveryFileOfItsLanguageAndNoOther) {
    for (bool kor : {true, false}) {
        settings(true, kor);
        // With six files drawn evenly, the chance that a given one is missing after 200 draws is
        // (5/6)^200, about 1.5e-16, so a missing file points to the choice and not to bad luck.
        for (int i = 0; i < 200; i++) audio.puzzleCorrect();
        const std::vector<std::string> calls = played();
        // The set drops repeats. Equality with the expected set then proves both halves: each file
        // came up, and no number outside the range, such as 0 or count + 1, was ever asked for.
        const std::set<std::string> files(calls.begin(), calls.end());
        std::set<std::string> expected;
        const int count = kor ? 3 : 6;
        for (int n = 1; n <= count; n++)
            expected.insert(std::string("effect sound/correct_") + (kor ? "k" : "e") + std::to_string(n) + ".mp3");
        EXPECT_EQ(files, expected) << (kor ? "Korean" : "English");
    }
}

TEST_F(SoundCues, ACueReadsTheLanguageEachTimeItPlays) {
    settings(true, true);
    audio.doorOpen();
    // Written directly and not through settings(), which would empty the log and lose the door cue
    // checked at the end.
    eng::Settings::instance().setBool("kor", false);
    audio.letsrock();
    eng::Settings::instance().setBool("kor", true);
    audio.letsrock();
    EXPECT_EQ(played(), (std::vector<std::string>{"effect sound/door.mp3", "effect sound/rock_and_roll_e.mp3",
                                                  "effect sound/rock_and_roll_k.mp3"}));
}

TEST_F(SoundCues, InitAudioSetsTheVolumeThenPreloadsTheCatalogueInOrder) {
    // Sound is off here on purpose: the volume and the preloads must be logged regardless of the
    // switch.
    settings(false, false);
    audio.initAudio();
    const std::vector<eng::Json>& events = eng::EventLog::instance().captured();
    ASSERT_FALSE(events.empty());
    // This is the first captured event of any kind, so it relies on settings() having emptied the
    // log just before.
    EXPECT_EQ(events[0]["op"].asString(), "musicVolume");
    EXPECT_DOUBLE_EQ(events[0]["value"].asNumber(), 0.5);
    std::vector<std::string> expected;
    // Builds lines in the form played() returns, for example "preloadEffect sound/op1_k.mp3".
    auto add = [&](const char* op, std::vector<std::string> files) {
        for (const std::string& file : files) expected.push_back(std::string(op) + " sound/" + file);
    };
    add("preloadEffect", {"op1_k.mp3", "op2_k.mp3", "op3_k.mp3", "op1_e.mp3", "op2_e.mp3", "op3_e.mp3"});
    add("preloadMusic", {"game_back.mp3", "back2.mp3"});
    add("preloadEffect",
        {"wrong.mp3",      "p1_n_k.mp3",     "p2_n_k.mp3",      "p3_n_k.mp3",     "p4_n_k.mp3",     "p5_n_k.mp3",
         "p6_n_k.mp3",     "p1_n_e.mp3",     "p2_n_e.mp3",      "p3_n_e.mp3",     "p4_n_e.mp3",     "p6_n_e.mp3",
         "door.mp3",       "tada.mp3",       "latch_click.mp3", "correct_e1.mp3", "correct_e2.mp3", "correct_e3.mp3",
         "correct_e4.mp3", "correct_e5.mp3", "correct_e6.mp3",  "correct_k1.mp3", "correct_k2.mp3", "correct_k3.mp3",
         "start_k.mp3",    "start_e.mp3",    "ending_nar_e.mp3"});
    add("preloadMusic", {"ending.mp3"});
    // These are the files the cues play as clips, which is why p5_n_e is absent from the effects
    // above.
    add("preloadClip", {"meteor.mp3", "ending_nar_k.ogg", "p5_n_e.ogg"});
    std::vector<std::string> calls = played();
    // The volume call is the first line of played() and has been checked above; what remains is
    // the preloads.
    calls.erase(calls.begin());
    EXPECT_EQ(calls, expected);
}

}  // namespace
