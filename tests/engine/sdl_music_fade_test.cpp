// Music through the SDL mixer on the dummy driver, its output captured after mixing: starting,
// pausing, resuming, replacing and stopping a piece never makes a step larger than the piece's own.
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/backends/sdl/SdlAudio.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr float kVolume = 0.5f;

// One second of a 441 Hz cosine at half scale (a whole number of periods, so it loops smoothly):
// it starts at its peak, the worst case for a click.
std::vector<int16_t> cosine() {
    std::vector<int16_t> samples(kRate);
    for (int i = 0; i < kRate; ++i) samples[i] = int16_t(std::lround(16384 * std::cos(2 * M_PI * 441 * i / kRate)));
    return samples;
}

void writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    out << "RIFF" << u32(36 + bytes) << "WAVEfmt " << u32(16) << u16(1) << u16(1) << u32(kRate) << u32(kRate * 2)
        << u16(2) << u16(16) << "data" << u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// The left channel of everything the mixer sends to the device.
struct Capture {
    std::mutex mutex;
    std::vector<int16_t> left;

    static void post(void* self, Uint8* stream, int bytes) {
        auto* capture = static_cast<Capture*>(self);
        std::lock_guard<std::mutex> lock(capture->mutex);
        const auto* frames = reinterpret_cast<const int16_t*>(stream);
        for (int i = 0; i < bytes / 4; ++i) capture->left.push_back(frames[2 * i]);
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return left.size();
    }
    // Waits until `seconds` more of output have been mixed.
    void await(double seconds) {
        const size_t until = size() + size_t(seconds * kRate);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (size() < until && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(size(), until) << "the dummy driver stopped mixing";
    }
};

int largestStep(const std::vector<int16_t>& samples) {
    int step = 0;
    for (size_t i = 1; i < samples.size(); ++i) step = std::max(step, std::abs(samples[i] - samples[i - 1]));
    return step;
}

TEST(SdlMusicFades, NoStartStopPauseOrReplaceStepsBeyondTheMusicsOwn) {
    const std::vector<int16_t> tone = cosine();
    const support::TempDir temp("brasslo-cosine");
    const std::string path = temp.file("cosine.wav");
    writeWav(path, tone);
    eng::SdlAudio audio(true);
    ASSERT_TRUE(audio.mixerOpen());
    auto music = audio.load(path);
    fs::remove(path);
    ASSERT_NE(music, nullptr);
    Capture capture;
    Mix_SetPostMix(&Capture::post, &capture);
    audio.setMusicVolume(kVolume);

    ASSERT_NO_FATAL_FAILURE(capture.await(0.05));
    audio.playMusic(music, true);
    ASSERT_NO_FATAL_FAILURE(capture.await(0.2));
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    ASSERT_NO_FATAL_FAILURE(capture.await(0.2));
    const size_t paused = capture.size();
    ASSERT_NO_FATAL_FAILURE(capture.await(0.05));
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    ASSERT_NO_FATAL_FAILURE(capture.await(0.2));
    audio.playMusic(music, true);  // the same piece again, from its start: replaced mid-wave
    ASSERT_NO_FATAL_FAILURE(capture.await(0.2));
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    ASSERT_NO_FATAL_FAILURE(capture.await(0.2));
    Mix_SetPostMix(nullptr, nullptr);

    std::lock_guard<std::mutex> lock(capture.mutex);
    const std::vector<int16_t>& out = capture.left;
    const int own = int(std::ceil(largestStep(tone) * kVolume));
    int loudest = 0;
    for (int16_t v : out) loudest = std::max(loudest, std::abs(int(v)));
    EXPECT_NEAR(loudest, 16384 * kVolume, 200) << "the music was heard at its volume";
    EXPECT_LE(largestStep(out), own + own / 50) << "own largest step " << own;
    auto silent = [](auto from, auto to) { return std::all_of(from, to, [](int16_t v) { return v == 0; }); };
    EXPECT_TRUE(silent(out.end() - kRate / 10, out.end())) << "silent once stopped";
    EXPECT_TRUE(silent(out.begin() + paused - kRate / 10, out.begin() + paused)) << "silent while paused";
}

}  // namespace
