// The game's two audio facilities.
//
// SimpleAudio: one background-music channel (starting a piece replaces the one playing) and any
// number of effects. The channel keeps its piece after a stop, so that it can be brought back.
// ClipPlayer: an independent player for clips. Preloading loads a file up front (a device may only
// find it then and decode it later, at the latest when it first plays); playing an unknown file
// loads it on demand; a missing file is logged once and plays nothing. With
// no audio device everything works and plays nowhere. Every call is recorded in the event log
// (kind "audio").
#pragma once

#include <string>

#include "engine/audio/SoundBank.h"
#include "engine/base/Service.h"

namespace eng {

class Engine;

// SimpleAudio::instance() and ClipPlayer::instance(): the players of the live engine.
class SimpleAudio : public Service<SimpleAudio> {
public:
    ~SimpleAudio() { reset(); }

    void preloadMusic(const std::string& file);
    void playMusic(const std::string& file, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    // Brings the channel's piece back: plays it again from its start when it was stopped, otherwise
    // resumes it (which leaves music that plays as it is).
    void restartMusic();
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }
    bool isMusicPlaying() const;

    void preloadEffect(const std::string& file);
    // Returns a voice id, or -1. Pitch is accepted for the game's sake; effects play at their pitch.
    int playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f);
    void stopAllEffects();

    // Stops everything and forgets decoded sounds; the volume returns to 1 (tests, host shutdown).
    void reset();

private:
    friend class Engine;
    SimpleAudio() = default;
    enum class MusicState { Stopped, Playing, Paused };
    SoundBank bank_;
    float musicVolume_ = 1.0f;
    std::string musicFile_;  // the piece last played; kept after a stop
    bool musicLoop_ = false;
    MusicState musicState_ = MusicState::Stopped;
};

class ClipPlayer : public Service<ClipPlayer> {
public:
    ~ClipPlayer() { reset(); }

    void preload(const std::string& file);
    // Returns a voice id, or -1.
    int play(const std::string& file, bool loop = false, float volume = 1.0f);
    void stopAll();
    void reset();

private:
    friend class Engine;
    ClipPlayer() = default;
    SoundBank bank_;
};

}  // namespace eng
