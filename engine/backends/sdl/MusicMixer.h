// The music channel's own mixer: plays one decoded piece (interleaved 16-bit frames) with loop and volume,
// and fades it in on start and resume and out on stop, pause and replace, so the music never starts
// or ends with a step (a click). The fade is 10 ms: it begins the moment the game asks, so no cue is
// late; a 10 ms rise is far below the ~50 ms at which an onset is heard as soft, and shorter than
// one buffer of the output device (46 ms), whose latency every sound has anyway.
// The game's thread calls the controls, the audio thread calls mix(); a mutex keeps them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace eng {

class MusicMixer {
public:
    static constexpr double kFadeSeconds = 0.010;

    MusicMixer(int rate, int channels);

    // `frames` interleaved frames at `samples`, kept alive by `owner` while they may play.
    // A piece already playing fades out while the new one fades in.
    void start(std::shared_ptr<const void> owner, const int16_t* samples, size_t frames, bool loop);
    void stop();
    void pause();
    void resume();
    void setVolume(float volume);
    // Started, not paused and not stopped (a piece fading out after stop or pause counts as done).
    bool playing() const;

    // Adds the music to `frames` frames of `out`, clipping at full scale.
    void mix(int16_t* out, size_t frames);

private:
    struct Voice {
        std::shared_ptr<const void> owner;
        const int16_t* samples = nullptr;
        size_t frames = 0;
        size_t position = 0;
        bool loop = false;
        float gain = 0;        // the fade's current level, 0..1
        float target = 1;      // where the fade is heading
        bool leaving = false;  // dropped once silent (stopped or replaced)
    };
    void mixVoice(Voice& voice, int16_t* out, size_t frames);
    // Takes the pieces that finished playing, to be let go on the game's thread (never the audio's).
    std::vector<std::shared_ptr<const void>> takeFinished();

    mutable std::mutex mutex_;
    float step_;  // gain change per frame
    int channels_;
    float volume_ = 1;
    bool paused_ = false;
    std::vector<Voice> voices_;  // the current piece last; earlier ones are fading out
    std::vector<std::shared_ptr<const void>> finished_;
};

}  // namespace eng
