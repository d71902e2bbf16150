// The audio device over SDL_mixer. Every sound is decoded whole (MP3, OGG, WAV...), when loaded or,
// where the first frame must not wait for a whole catalogue (the host's windows and pages), when first
// played or, for a short effect, when the host has a moment for it; a long sound's data is held only
// while it plays. Music
// plays a decoded sound through the mixer's music hook, on our own MusicMixer, which fades it in and
// out so that it never clicks. With no usable output the mixer runs on SDL's dummy driver (real decoding, no sound); with
// no mixer at all sounds still load (the file must be readable) and play nowhere.
// A page opens its device only after its first frame (making one holds the page's thread up): until
// then sounds are found but not decoded, and what is asked of the voices and the music is kept and
// started when the device opens.
#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "engine/backends/sdl/MusicMixer.h"
#include "engine/platform/AudioDevice.h"

namespace eng {

class SdlAudio : public AudioDevice {
public:
    // `silent`: use the dummy driver from the start (headless). `deferDecoding`: load() only finds
    // the file; it is decoded when first played or by decodeNext(), whichever comes first.
    // `openLater`: the device waits for open().
    explicit SdlAudio(bool silent, bool deferDecoding = false, bool openLater = false);
    ~SdlAudio() override;
    // Opens a device made with `openLater` and starts what was asked of it meanwhile; once only.
    void open();
    // Whether the mixer is open (false: nothing is decoded or played).
    bool mixerOpen() const { return open_; }

    // Deferred sounds from files over this size (long narration, music) are neither decoded ahead
    // nor kept: decoded when they play, their data goes once nothing plays them.
    static constexpr long long kLongFileBytes = 20000;
    std::shared_ptr<Sound> load(const std::string& path) override;
    // Decodes the oldest loaded short sound still waiting; false when none waits.
    bool decodeNext();
    // Bytes of decoded sound data held (by sounds, voices and the music).
    size_t decodedBytes() const { return *decoded_; }
    int play(const std::shared_ptr<Sound>& sound, bool loop, float volume, float pan) override;
    void stopVoice(int voice) override;
    void playMusic(const std::shared_ptr<Sound>& sound, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() const override;

private:
    static void mixMusic(void* self, Uint8* stream, int bytes);
    int startVoice(const std::shared_ptr<Mix_Chunk>& chunk, bool loop, float volume, float pan, int voice);
    // Lets go of the data of voices that have ended.
    void releaseFinished();

    // What was asked before open(): voices to start, and the music channel's last state.
    struct WaitingVoice {
        std::shared_ptr<Sound> sound;
        bool loop;
        float volume, pan;
        int voice;
    };
    struct WaitingMusic {
        std::shared_ptr<Sound> sound;  // nullptr: none (or stopped)
        bool loop = false, paused = false;
        float volume = 1;
    };

    static constexpr int kChannels = 32;
    bool silent_;
    bool waiting_;  // made with openLater, not yet opened
    bool open_ = false;
    std::vector<WaitingVoice> waitingVoices_;
    WaitingMusic waitingMusic_;
    bool deferDecoding_;
    std::deque<std::weak_ptr<Sound>> pending_;  // loaded, not yet decoded
    int outputChannels_ = 2;
    std::unique_ptr<MusicMixer> music_;  // while the mixer is open
    // The voice id last started on each channel; the data it plays, held while it may play.
    std::vector<int> channelVoice_;
    std::vector<std::shared_ptr<Mix_Chunk>> channelChunk_;
    std::shared_ptr<std::atomic<size_t>> decoded_ = std::make_shared<std::atomic<size_t>>(0);
    int nextVoice_ = 1;
};

}  // namespace eng
