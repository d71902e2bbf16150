// The music channel's mixer: per-frame fades on start, stop, pause, resume and replace.
#include "engine/backends/sdl/MusicMixer.h"

#include <algorithm>
#include <cmath>

namespace eng {

// Mixes music into 16-bit output, moving each voice's gain by a fixed step per frame towards its
// target. The controls only set targets and flags under the mutex, and mix() does the fading and
// drops voices that are done. Their owners wait in finished_ until a later start, stop, pause or
// resume releases them. At 44100 Hz a full fade takes 441 frames.
MusicMixer::MusicMixer(int rate, int channels)
    : step_(static_cast<float>(1.0 / (kFadeSeconds * rate))), channels_(channels) {}

void MusicMixer::start(std::shared_ptr<const void> owner, const int16_t* samples, size_t frames, bool loop) {
    // Must come before the lock, as takeFinished() locks the same non-recursive mutex. Declared
    // first, it is also destroyed last, so the pieces are freed after the mutex is released.
    const auto finished = takeFinished();
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& voice : voices_) {
        voice.target = 0;
        voice.leaving = true;
    }
    if (paused_) voices_.clear();  // a paused piece is silent already
    paused_ = false;
    // An empty piece acts as a stop; as a looping voice it would read samples that do not exist.
    if (frames == 0) return;
    Voice voice;
    voice.owner = std::move(owner);
    voice.samples = samples;
    voice.frames = frames;
    voice.loop = loop;
    // Goes last because the other controls take voices_.back() as the current piece.
    voices_.push_back(std::move(voice));
}

void MusicMixer::stop() {
    const auto finished = takeFinished();
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& voice : voices_) {
        voice.target = 0;
        voice.leaving = true;
    }
    if (paused_) voices_.clear();
    paused_ = false;
}

void MusicMixer::pause() {
    const auto finished = takeFinished();
    std::lock_guard<std::mutex> lock(mutex_);
    if (voices_.empty() || voices_.back().leaving) return;
    // The voice is not marked as leaving, so reaching zero gain does not drop it and its position
    // is kept for resume().
    paused_ = true;
    voices_.back().target = 0;
}

void MusicMixer::resume() {
    const auto finished = takeFinished();
    std::lock_guard<std::mutex> lock(mutex_);
    // start() and stop() clear the flag, so a late resume() cannot revive a piece they ended.
    if (!paused_) return;
    paused_ = false;
    voices_.back().target = 1;
}

void MusicMixer::setVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

bool MusicMixer::playing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !paused_ && !voices_.empty() && !voices_.back().leaving;
}

std::vector<std::shared_ptr<const void>> MusicMixer::takeFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<const void>> out;
    out.swap(finished_);
    return out;
}

void MusicMixer::mix(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& voice : voices_) mixVoice(voice, out, frames);
    // Stable, to keep the current piece last. A partition also leaves the dropped voices intact
    // behind `done`, so their owners can still be moved out.
    auto done = std::stable_partition(voices_.begin(), voices_.end(), [](const Voice& v) {
        return v.leaving ? v.gain > 0 : v.loop || v.position < v.frames;
    });
    for (auto it = done; it != voices_.end(); ++it) finished_.push_back(std::move(it->owner));
    voices_.erase(done, voices_.end());
}

void MusicMixer::mixVoice(Voice& voice, int16_t* out, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        // Both are tested because a new voice also has gain 0, but with target 1.
        if (voice.gain == 0 && voice.target == 0) return;  // silent: paused in place, or done
        if (voice.position >= voice.frames) {
            if (!voice.loop) return;
            // Wraps within the buffer, so a loop has no gap.
            voice.position = 0;
        }
        // The min and max stop exactly on the target, which the test for zero gain relies on. A
        // fade reversed at 0.4 goes on from 0.4 without a jump.
        voice.gain = voice.gain < voice.target ? std::min(voice.target, voice.gain + step_)
                                               : std::max(voice.target, voice.gain - step_);
        const float level = voice.gain * volume_;
        for (int c = 0; c < channels_; ++c) {
            int16_t& sample = out[channels_ * i + c];
            // Adds to what the buffer holds: 30000 plus 10000 at level 0.5 makes 35000, clipped to
            // 32767.
            const float mixed = sample + level * voice.samples[channels_ * voice.position + c];
            sample = static_cast<int16_t>(std::lround(std::clamp(mixed, -32768.0f, 32767.0f)));
        }
        ++voice.position;
    }
}

}  // namespace eng
