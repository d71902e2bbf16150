// What the core asks of an audio backend: decoded sounds, one music channel, effect voices.
// A device without sound output still decodes, so preloading behaves the same everywhere.
#pragma once

#include <memory>
#include <string>

namespace eng {

class Sound {
public:
    virtual ~Sound() = default;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Decodes a whole file (full path); nullptr when it cannot be read or decoded.
    virtual std::shared_ptr<Sound> load(const std::string& path) = 0;
    // Effects and clips: a voice id, or -1 when nothing could be played.
    virtual int play(const std::shared_ptr<Sound>& sound, bool loop, float volume, float pan) = 0;
    virtual void stopVoice(int voice) = 0;
    // The music channel: one piece at a time.
    virtual void playMusic(const std::shared_ptr<Sound>& sound, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual bool isMusicPlaying() const = 0;
};

}  // namespace eng
