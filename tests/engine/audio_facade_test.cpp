// The two audio facilities over a recording device: the event log entries, decoding once, loading on
// demand, separate stop-all of effects and clips, bringing music back, missing files, and no device
// at all.
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/platform/Platform.h"
#include "fakes/FakePlatform.h"

using eng::ClipPlayer;
using eng::Json;
using eng::SimpleAudio;

namespace {

class AudioFacade : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"sound/a.mp3", "sound/b.mp3", "sound/music.mp3", "sound/clip.ogg"})
            engine.audio.addSound(name);
    }
    void TearDown() override {
        SimpleAudio::instance().reset();
        ClipPlayer::instance().reset();
    }
    // The audio events without their time.
    std::vector<std::string> audioEvents() const {
        std::vector<std::string> out;
        for (const Json& e : engine.events("audio")) {
            Json rest = Json::object();
            for (const auto& [key, value] : e.fields())
                if (key != "t" && key != "kind") rest.set(key, value);
            out.push_back(rest.dump());
        }
        return out;
    }
    int count(const std::string& op) const {
        return static_cast<int>(std::count(engine.audio.ops.begin(), engine.audio.ops.end(), op));
    }
    static std::string path(const char* name) { return eng::assetPath(name); }
    fakes::FakeEngine engine;
};

TEST_F(AudioFacade, EveryCallIsRecordedInTheEventLog) {
    SimpleAudio& audio = SimpleAudio::instance();
    ClipPlayer& clips = ClipPlayer::instance();
    audio.setMusicVolume(0.5f);
    audio.preloadEffect("sound/a.mp3");
    audio.preloadMusic("sound/music.mp3");
    clips.preload("sound/clip.ogg");
    audio.playMusic("sound/music.mp3", true);
    audio.playEffect("sound/a.mp3");
    clips.play("sound/clip.ogg");
    audio.pauseMusic();
    audio.resumeMusic();
    audio.stopMusic();
    audio.stopAllEffects();
    clips.stopAll();
    EXPECT_EQ(audioEvents(), (std::vector<std::string>{
                                 R"({"op":"musicVolume","value":0.5})",
                                 R"({"op":"preloadEffect","file":"sound/a.mp3"})",
                                 R"({"op":"preloadMusic","file":"sound/music.mp3"})",
                                 R"({"op":"preloadClip","file":"sound/clip.ogg"})",
                                 R"({"op":"music","file":"sound/music.mp3","loop":true})",
                                 R"({"op":"effect","file":"sound/a.mp3"})",
                                 R"({"op":"clip","file":"sound/clip.ogg"})",
                                 R"({"op":"pauseMusic"})",
                                 R"({"op":"resumeMusic"})",
                                 R"({"op":"stopMusic"})",
                                 R"({"op":"stopEffects"})",
                                 R"({"op":"stopClips"})",
                             }));
    EXPECT_FLOAT_EQ(engine.audio.musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0.5f);
}

TEST_F(AudioFacade, PreloadDecodesOnceAndUnknownFilesLoadOnDemand) {
    SimpleAudio& audio = SimpleAudio::instance();
    audio.preloadEffect("sound/a.mp3");
    EXPECT_EQ(count("load " + path("sound/a.mp3")), 1) << "preloading decodes up front";
    audio.playEffect("sound/a.mp3");
    audio.playEffect("sound/a.mp3");
    EXPECT_EQ(count("load " + path("sound/a.mp3")), 1);
    EXPECT_EQ(count("play " + path("sound/a.mp3")), 2);

    EXPECT_GT(audio.playEffect("sound/b.mp3"), 0) << "not preloaded: loaded when first played";
    EXPECT_EQ(count("load " + path("sound/b.mp3")), 1);

    audio.playMusic("sound/music.mp3", false);
    EXPECT_EQ(count("music " + path("sound/music.mp3")), 1);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(AudioFacade, StopAllEffectsAndStopAllClipsStopOnlyTheirOwnVoices) {
    int effect = SimpleAudio::instance().playEffect("sound/a.mp3");
    int clip = ClipPlayer::instance().play("sound/clip.ogg");
    ASSERT_GT(effect, 0);
    ASSERT_GT(clip, 0);
    SimpleAudio::instance().stopAllEffects();
    EXPECT_EQ(count("stopVoice " + std::to_string(effect)), 1);
    EXPECT_EQ(count("stopVoice " + std::to_string(clip)), 0);
    ClipPlayer::instance().stopAll();
    EXPECT_EQ(count("stopVoice " + std::to_string(clip)), 1);
    EXPECT_EQ(count("stopVoice " + std::to_string(effect)), 1) << "a stopped voice is not stopped again";
}

// restartMusic after each way the channel can be left: what the device is asked, and whether the
// piece plays afterwards.
TEST_F(AudioFacade, RestartResumesPausedMusicAndReplaysStoppedMusicFromItsStart) {
    struct Case {
        const char* name;
        std::vector<const char*> before;  // "play", "pause", "stop", "reset"
        std::vector<std::string> asked;   // device ops of the restart
        bool playing;
    };
    const std::string loop = "loopMusic " + path("sound/music.mp3");
    const Case cases[] = {
        {"paused", {"play", "pause"}, {"resumeMusic"}, true},
        {"stopped", {"play", "stop"}, {loop}, true},
        {"pausedThenStopped", {"play", "pause", "stop", "pause"}, {loop}, true},
        {"playing", {"play"}, {"resumeMusic"}, true},
        {"neverPlayed", {"stop"}, {"resumeMusic"}, false},
        {"reset", {"play", "stop", "reset"}, {"resumeMusic"}, false},
    };
    SimpleAudio& audio = SimpleAudio::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio.reset();
        for (const std::string step : c.before) {
            if (step == "play") audio.playMusic("sound/music.mp3", true);
            if (step == "pause") audio.pauseMusic();
            if (step == "stop") audio.stopMusic();
            if (step == "reset") audio.reset();
        }
        const size_t from = engine.audio.ops.size();
        audio.restartMusic();
        EXPECT_EQ(std::vector<std::string>(engine.audio.ops.begin() + from, engine.audio.ops.end()), c.asked);
        EXPECT_EQ(audio.isMusicPlaying(), c.playing);
    }
}

TEST_F(AudioFacade, MissingFileIsLoggedOnceAndPlaysNothing) {
    SimpleAudio& audio = SimpleAudio::instance();
    audio.preloadEffect("sound/none.mp3");
    EXPECT_EQ(audio.playEffect("sound/none.mp3"), -1);
    EXPECT_EQ(ClipPlayer::instance().play("sound/none.mp3"), -1);
    audio.playMusic("sound/none.mp3", true);
    int logged = 0;
    for (const Json& e : engine.events("log"))
        if (e["text"].asString().find("sound/none.mp3") != std::string::npos) ++logged;
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(count("play " + path("sound/none.mp3")), 0);
    EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(AudioFacade, WithoutAnAudioDeviceEverythingStillWorks) {
    eng::Platform none = eng::platform();
    none.audio = nullptr;
    eng::installPlatform(none);
    SimpleAudio& audio = SimpleAudio::instance();
    audio.preloadEffect("sound/a.mp3");
    EXPECT_EQ(audio.playEffect("sound/a.mp3"), -1);
    audio.playMusic("sound/music.mp3", true);
    audio.pauseMusic();
    audio.resumeMusic();
    audio.setMusicVolume(0.25f);
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(ClipPlayer::instance().play("sound/clip.ogg"), -1);
    ClipPlayer::instance().stopAll();
    EXPECT_EQ(audioEvents().size(), 8u) << "the calls are still recorded";
    EXPECT_TRUE(engine.audio.ops.empty());
}

}  // namespace
