// The plain-loop estimate of a software frame: how long a straight copy loop and a straight blend
// loop take for as many pixels as the frame stored and blended. A render benchmark reports its time
// beside this estimate, the machine's limit for the same pixels.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/backends/sdl/SoftwareGraphics.h"
#include "engine/host/Host.h"

struct PlainLoopRates {
    double copyPerSecond = 0, blendPerSecond = 0;
};

namespace plain {

// Premultiplied source over the frame, one channel at a time.
inline void blend(uint32_t* dst, const uint32_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = src[i], d = dst[i], k = 255 - (s >> 24);
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= (((s >> shift) & 0xff) + (((d >> shift) & 0xff) * k + 127) / 255) << shift;
        dst[i] = out;
    }
}

template <class Loop>
double pixelsPerSecond(size_t pixels, Loop loop) {
    using Clock = std::chrono::steady_clock;
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
        const auto start = Clock::now();
        loop();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return static_cast<double>(pixels) / best;
}

}  // namespace plain

// Measured once per process on a phone-sized frame.
inline const PlainLoopRates& plainLoopRates() {
    static const PlainLoopRates rates = [] {
        const size_t n = 1080 * 1920;
        std::vector<uint32_t> frame(n, 0xff204060u), picture(n);
        for (size_t i = 0; i < n; ++i) picture[i] = static_cast<uint32_t>((i % 256) << 24 | (i % 97));
        PlainLoopRates r;
        r.copyPerSecond = plain::pixelsPerSecond(n, [&] {
            std::copy(picture.begin(), picture.end(), frame.begin());
            benchmark::DoNotOptimize(frame.data());
        });
        r.blendPerSecond = plain::pixelsPerSecond(n, [&] {
            plain::blend(frame.data(), picture.data(), n);
            benchmark::DoNotOptimize(frame.data());
        });
        return r;
    }();
    return rates;
}

// The last frame's pixels by kind and the plain-loop time for them, as counters.
inline void reportFrameCost(benchmark::State& state, eng::Host& host) {
    const auto* software = dynamic_cast<const eng::SoftwareGraphics*>(&host.graphics());
    if (!software) return;
    const eng::FillCounts& counts = software->fillCounts();
    const PlainLoopRates& rates = plainLoopRates();
    state.counters["stored_Mpx"] = static_cast<double>(counts.copied) / 1e6;
    state.counters["blended_Mpx"] = static_cast<double>(counts.blended) / 1e6;
    state.counters["plain_loop_ms"] = 1e3 * (static_cast<double>(counts.copied) / rates.copyPerSecond +
                                             static_cast<double>(counts.blended) / rates.blendPerSecond);
}
