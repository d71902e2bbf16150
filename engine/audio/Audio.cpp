// The two audio facilities over the platform's audio device, each call recorded in the event log.
#include "engine/audio/Audio.h"

#include "engine/base/EventSink.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/Platform.h"

namespace eng {

namespace {

void record(const char* op, std::vector<std::pair<std::string, Json>> extra = {}) {
    std::vector<std::pair<std::string, Json>> fields{{"op", op}};
    for (auto& field : extra) fields.push_back(std::move(field));
    recordEvent("audio", std::move(fields));
}

AudioDevice* device() { return platform().audio; }

}  // namespace

void SimpleAudio::preloadMusic(const std::string& file) {
    record("preloadMusic", {{"file", file}});
    bank_.get(file);
}

void SimpleAudio::playMusic(const std::string& file, bool loop) {
    record("music", {{"file", file}, {"loop", loop}});
    musicFile_ = file;
    musicLoop_ = loop;
    musicState_ = MusicState::Playing;
    std::shared_ptr<Sound> sound = bank_.get(file);
    if (!device()) return;
    if (sound) device()->playMusic(sound, loop);
    else device()->stopMusic();  // the new piece replaces the old one even when it cannot play
}

void SimpleAudio::stopMusic() {
    record("stopMusic");
    musicState_ = MusicState::Stopped;
    if (device()) device()->stopMusic();
}

void SimpleAudio::pauseMusic() {
    record("pauseMusic");
    if (musicState_ == MusicState::Playing) musicState_ = MusicState::Paused;
    if (device()) device()->pauseMusic();
}

void SimpleAudio::resumeMusic() {
    record("resumeMusic");
    if (musicState_ == MusicState::Paused) musicState_ = MusicState::Playing;
    if (device()) device()->resumeMusic();
}

void SimpleAudio::restartMusic() {
    if (musicState_ == MusicState::Stopped && !musicFile_.empty()) playMusic(musicFile_, musicLoop_);
    else resumeMusic();
}

void SimpleAudio::setMusicVolume(float volume) {
    record("musicVolume", {{"value", volume}});
    musicVolume_ = volume;
    if (device()) device()->setMusicVolume(volume);
}

bool SimpleAudio::isMusicPlaying() const { return device() && device()->isMusicPlaying(); }

void SimpleAudio::preloadEffect(const std::string& file) {
    record("preloadEffect", {{"file", file}});
    bank_.get(file);
}

int SimpleAudio::playEffect(const std::string& file, bool loop, float, float pan, float gain) {
    record("effect", {{"file", file}});
    return bank_.play(file, loop, gain, pan);
}

void SimpleAudio::stopAllEffects() {
    record("stopEffects");
    bank_.stopAll();
}

void SimpleAudio::reset() {
    if (device()) {
        device()->stopMusic();
        device()->setMusicVolume(1.0f);
    }
    bank_.clear();
    musicVolume_ = 1.0f;
    musicFile_.clear();
    musicLoop_ = false;
    musicState_ = MusicState::Stopped;
}

void ClipPlayer::preload(const std::string& file) {
    record("preloadClip", {{"file", file}});
    bank_.get(file);
}

int ClipPlayer::play(const std::string& file, bool loop, float volume) {
    record("clip", {{"file", file}});
    return bank_.play(file, loop, volume, 0.0f);
}

void ClipPlayer::stopAll() {
    record("stopClips");
    bank_.stopAll();
}

void ClipPlayer::reset() { bank_.clear(); }

}  // namespace eng
