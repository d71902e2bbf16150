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

// Decoded sound data, freed when the last holder lets go; `decoded` counts the bytes held.
using Chunk = std::shared_ptr<Mix_Chunk>;
Chunk holdChunk(Mix_Chunk* chunk, const std::shared_ptr<std::atomic<size_t>>& decoded) {
    if (!chunk) return nullptr;
    *decoded += chunk->alen;
    return Chunk(chunk, [decoded](Mix_Chunk* c) {
        *decoded -= c->alen;
        Mix_FreeChunk(c);
    });
}

class SdlSound : public Sound {
public:
    // Decoded at load, and kept.
    explicit SdlSound(Chunk chunk) : kept_(std::move(chunk)) {}
    // Decoded when first played or, if `keep` (a short effect), sooner by SdlAudio::decodeNext(), and
    // then kept. One not kept (long narration, music) is decoded whenever it plays with nothing else
    // playing it, and its data goes when its voice or the music is done with it.
    SdlSound(std::string path, bool keep, std::shared_ptr<std::atomic<size_t>> decoded)
        : path_(std::move(path)), keep_(keep), decoded_(std::move(decoded)) {}
    Chunk chunk() {
        if (kept_) return kept_;
        if (Chunk playing = playing_.lock()) return playing;
        if (path_.empty()) return nullptr;
        SDL_RWops* stream = openAsset(path_);
        Chunk chunk = holdChunk(stream ? Mix_LoadWAV_RW(stream, 1) : nullptr, decoded_);
        if (!chunk) {
            logOnce("audio-decode:" + path_, "audio: cannot decode \"" + path_ + "\"");
            path_.clear();
        } else if (keep_) {
            kept_ = chunk;
            path_.clear();
        } else {
            playing_ = chunk;
        }
        return chunk;
    }
    // Waiting for a decode ahead of its first play.
    bool pending() const { return keep_ && !path_.empty(); }

private:
    Chunk kept_;
    std::weak_ptr<Mix_Chunk> playing_;  // one not kept, while something plays it
    std::string path_;                  // while it may still be decoded
    bool keep_ = true;
    std::shared_ptr<std::atomic<size_t>> decoded_;
};

Chunk chunkOf(const std::shared_ptr<Sound>& sound) {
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
      channelChunk_(kChannels) {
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
        if (Chunk chunk = chunkOf(v.sound)) startVoice(chunk, v.loop, v.volume, v.pan, v.voice);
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
    channelChunk_.clear();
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
        const bool keep = SDL_RWsize(stream) <= kLongFileBytes;
        SDL_RWclose(stream);
        auto sound = std::make_shared<SdlSound>(path, keep, decoded_);
        if (keep) pending_.push_back(sound);
        return sound;
    }
    Chunk chunk = holdChunk(Mix_LoadWAV_RW(stream, 1), decoded_);
    if (!chunk) return nullptr;
    return std::make_shared<SdlSound>(chunk);
}

bool SdlAudio::decodeNext() {
    if (!open_) return false;  // decoding converts to the open device's format
    releaseFinished();
    while (!pending_.empty()) {
        std::shared_ptr<Sound> sound = pending_.front().lock();
        pending_.pop_front();
        auto* s = static_cast<SdlSound*>(sound.get());
        if (s && s->pending()) {
            s->chunk();
            return true;
        }
    }
    return false;
}

void SdlAudio::releaseFinished() {
    for (int channel = 0; channel < kChannels; ++channel)
        if (channelChunk_[channel] && !Mix_Playing(channel)) channelChunk_[channel].reset();
}

int SdlAudio::play(const std::shared_ptr<Sound>& sound, bool loop, float volume, float pan) {
    if (waiting_) {
        if (!sound) return -1;
        waitingVoices_.push_back({sound, loop, volume, pan, nextVoice_});
        return nextVoice_++;
    }
    if (!open_) return -1;
    releaseFinished();
    Chunk chunk = chunkOf(sound);
    return chunk ? startVoice(chunk, loop, volume, pan, nextVoice_++) : -1;
}

int SdlAudio::startVoice(const Chunk& chunk, bool loop, float volume, float pan, int voice) {
    int channel = Mix_PlayChannel(-1, chunk.get(), loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) return -1;
    Mix_Volume(channel, mixVolume(volume));
    float p = std::clamp(pan, -1.0f, 1.0f);
    Mix_SetPanning(channel, static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 - p))),
                   static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 + p))));
    channelVoice_[channel] = voice;
    channelChunk_[channel] = chunk;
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
    Chunk chunk = open_ ? chunkOf(sound) : nullptr;
    if (!chunk) return;
    music_->start(chunk, reinterpret_cast<const int16_t*>(chunk->abuf),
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
