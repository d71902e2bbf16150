// Whole-game figures, headless: launch to the first rendered frame of the intro (the host's start-up
// and the preload of the whole sound catalogue included), the update and the software render of one
// intro frame, and peak resident memory after the preload.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchGame.h"
#include "bench/Offscreen.h"

namespace {

void BM_LaunchToFirstIntroFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto game = std::make_unique<BenchGame>();
        if (!game->ok()) state.SkipWithError("the game did not launch");
        game->frames(1);
        game->render();
        state.PauseTiming();  // tear-down is not part of a launch
        game.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}

void BM_IntroFrameUpdate(benchmark::State& state) {
    auto game = std::make_unique<BenchGame>();
    int frames = 0;
    for (auto _ : state) {
        game->host().runFrame();
        if (++frames == 60 * 15) {  // stay inside the intro's timeline (it hands over at 17.8 s)
            state.PauseTiming();
            game = std::make_unique<BenchGame>();
            frames = 0;
            state.ResumeTiming();
        }
    }
}

void BM_IntroFrameRender(benchmark::State& state) {
    BenchGame game;
    game.frames(60 * 3);
    for (auto _ : state) game.render();
}

}  // namespace

BENCHMARK(BM_LaunchToFirstIntroFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IntroFrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntroFrameRender)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
