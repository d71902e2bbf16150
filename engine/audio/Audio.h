// The game's two audio facilities.
//
// SimpleAudio: one background-music channel (starting a piece replaces the one playing) and any
// number of effects. ClipPlayer: an independent player for clips. Preloading decodes up front;
// playing an unknown file loads it on demand; a missing file is logged once and plays nothing. With
// no audio device everything works and plays nowhere.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace eng {

class Sound;

class SimpleAudio {
public:
    static SimpleAudio& instance();

    void preloadMusic(const std::string& file);
    void playMusic(const std::string& file, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }
    bool isMusicPlaying() const;

    void preloadEffect(const std::string& file);
    // Returns a voice id, or -1.
    int playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                   float gain = 1.0f);
    void stopAllEffects();

    // Forgets decoded sounds (tests).
    void reset();

private:
    std::shared_ptr<Sound> load(const std::string& file);
    std::map<std::string, std::shared_ptr<Sound>> sounds_;
    float musicVolume_ = 1.0f;
};

class ClipPlayer {
public:
    static ClipPlayer& instance();

    void preload(const std::string& file);
    // Returns a voice id, or -1.
    int play(const std::string& file, bool loop = false, float volume = 1.0f);
    void stopAll();
    void reset();

private:
    std::shared_ptr<Sound> load(const std::string& file);
    std::map<std::string, std::shared_ptr<Sound>> sounds_;
};

}  // namespace eng
