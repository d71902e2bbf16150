// SDL_mixer audio device: decoded chunks, effect channels, music through the mixer's music hook.
#include "engine/backends/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/backends/sdl/AssetStream.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

// The mix runs at the rate of the game's sound files, so decoding them needs no resampling (the
// slowest part of loading); the output device converts the mix as it plays.
constexpr int kMixRate = 22050;

class SdlSound : public Sound {
public:
    explicit SdlSound(Mix_Chunk* chunk) : chunk_(chunk) {}
    // A sound decoded when first played, or sooner by SdlAudio::decodeNext().
    explicit SdlSound(std::string path) : path_(std::move(path)) {}
    ~SdlSound() override {
        if (chunk_) Mix_FreeChunk(chunk_);
    }
    Mix_Chunk* chunk() {
        if (!path_.empty()) decode();
        return chunk_;
    }
    bool pending() const { return !path_.empty(); }
    void decode() {
        SDL_RWops* stream = openAsset(path_);
        chunk_ = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
        if (!chunk_) logOnce("audio-decode:" + path_, "audio: cannot decode \"" + path_ + "\"");
        path_.clear();
    }

private:
    Mix_Chunk* chunk_ = nullptr;  // nullptr when the mixer is closed or the file did not decode
    std::string path_;            // while not yet decoded
};

Mix_Chunk* chunkOf(const std::shared_ptr<Sound>& sound) {
    auto* s = dynamic_cast<SdlSound*>(sound.get());
    return s ? s->chunk() : nullptr;
}

int mixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

bool openMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kMixRate, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

}  // namespace

SdlAudio::SdlAudio(bool silent, bool deferDecoding, bool openLater)
    : silent_(silent),
      waiting_(true),
      deferDecoding_(deferDecoding || openLater),
      channelVoice_(kChannels, 0),
      channelSound_(kChannels) {
    if (!openLater) open();
}

void SdlAudio::open() {
    if (!waiting_) return;
    waiting_ = false;
    if (silent_) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    open_ = openMixer();
    if (!open_ && !silent_) {
        logDebug(std::string("audio: no output device (") + SDL_GetError() + "), playing silently");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        open_ = openMixer();
    }
    if (!open_) {
        logDebug(std::string("audio: no mixer (") + Mix_GetError() + "), sounds play nowhere");
        waitingVoices_.clear();
        waitingMusic_ = {};
        return;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    Mix_AllocateChannels(kChannels);
    int rate = kMixRate;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &outputChannels_);
    music_ = std::make_unique<MusicMixer>(rate, outputChannels_);
    Mix_HookMusic(&SdlAudio::mixMusic, this);

    for (const WaitingVoice& v : std::exchange(waitingVoices_, {}))
        if (Mix_Chunk* chunk = chunkOf(v.sound)) startVoice(v.sound, chunk, v.loop, v.volume, v.pan, v.voice);
    const WaitingMusic music = std::exchange(waitingMusic_, {});
    setMusicVolume(music.volume);
    if (music.sound) {
        playMusic(music.sound, music.loop);
        if (music.paused) pauseMusic();
    }
}

// The mix is 16-bit (the format asked for is never changed by the mixer): the music goes in first,
// the effect channels are added over it.
void SdlAudio::mixMusic(void* self, Uint8* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    audio->music_->mix(reinterpret_cast<int16_t*>(stream),
                       static_cast<size_t>(bytes) / (sizeof(int16_t) * audio->outputChannels_));
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    music_.reset();
    channelSound_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<Sound> SdlAudio::load(const std::string& path) {
    SDL_RWops* stream = openAsset(path);
    if (!stream) return nullptr;
    if (!open_ && !waiting_) {  // no device: nothing to decode for, but a missing file is still missing
        SDL_RWclose(stream);
        return std::make_shared<SdlSound>(nullptr);
    }
    if (deferDecoding_) {  // found now, so a missing file is still missing at once; decoded later
        SDL_RWclose(stream);
        auto sound = std::make_shared<SdlSound>(path);
        pending_.push_back(sound);
        return sound;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
    if (!chunk) return nullptr;
    return std::make_shared<SdlSound>(chunk);
}

bool SdlAudio::decodeNext() {
    if (!open_) return false;  // decoding converts to the open device's format
    while (!pending_.empty()) {
        std::shared_ptr<Sound> sound = pending_.front().lock();
        pending_.pop_front();
        auto* s = static_cast<SdlSound*>(sound.get());
        if (s && s->pending()) {
            s->decode();
            return true;
        }
    }
    return false;
}

int SdlAudio::play(const std::shared_ptr<Sound>& sound, bool loop, float volume, float pan) {
    if (waiting_) {
        if (!sound) return -1;
        waitingVoices_.push_back({sound, loop, volume, pan, nextVoice_});
        return nextVoice_++;
    }
    Mix_Chunk* chunk = open_ ? chunkOf(sound) : nullptr;
    return chunk ? startVoice(sound, chunk, loop, volume, pan, nextVoice_++) : -1;
}

int SdlAudio::startVoice(const std::shared_ptr<Sound>& sound, Mix_Chunk* chunk, bool loop, float volume, float pan, int voice) {
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) return -1;
    Mix_Volume(channel, mixVolume(volume));
    float p = std::clamp(pan, -1.0f, 1.0f);
    Mix_SetPanning(channel, static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 - p))),
                   static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 + p))));
    channelVoice_[channel] = voice;
    channelSound_[channel] = sound;
    return voice;
}

void SdlAudio::stopVoice(int voice) {
    if (waiting_) std::erase_if(waitingVoices_, [voice](const WaitingVoice& v) { return v.voice == voice; });
    if (!open_ || voice <= 0) return;
    for (int channel = 0; channel < kChannels; ++channel) {
        if (channelVoice_[channel] != voice) continue;
        Mix_HaltChannel(channel);
        channelVoice_[channel] = 0;
    }
}

// Until the device opens, the music channel's state is kept as the mixer would have it.
void SdlAudio::playMusic(const std::shared_ptr<Sound>& sound, bool loop) {
    if (waiting_) {
        waitingMusic_.sound = sound;
        waitingMusic_.loop = loop;
        waitingMusic_.paused = false;
        return;
    }
    Mix_Chunk* chunk = open_ ? chunkOf(sound) : nullptr;
    if (!chunk) return;
    music_->start(sound, reinterpret_cast<const int16_t*>(chunk->abuf),
                  chunk->alen / (sizeof(int16_t) * outputChannels_), loop);
}

void SdlAudio::stopMusic() {
    if (waiting_) waitingMusic_ = {nullptr, false, false, waitingMusic_.volume};
    if (open_) music_->stop();
}

void SdlAudio::pauseMusic() {
    if (waiting_ && waitingMusic_.sound) waitingMusic_.paused = true;
    if (open_) music_->pause();
}

void SdlAudio::resumeMusic() {
    if (waiting_) waitingMusic_.paused = false;
    if (open_) music_->resume();
}

void SdlAudio::setMusicVolume(float volume) {
    if (waiting_) waitingMusic_.volume = volume;
    if (open_) music_->setVolume(volume);
}

bool SdlAudio::isMusicPlaying() const {
    if (waiting_) return waitingMusic_.sound && !waitingMusic_.paused;
    return open_ && music_->playing();
}

}  // namespace eng
