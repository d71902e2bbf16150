// Whole-game figures, headless: launch to the first rendered frame of the intro (the host's start-up
// and the preload of the whole sound catalogue included), the update and the software render of one
// intro frame, the software render of a title frame (each beside its plain-loop estimate), and peak
// resident memory after the preload. The asset tree is the build's, or
// $BRASSLO_ASSETS.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/BenchGame.h"
#include "bench/FrameCost.h"
#include "bench/Measure.h"
#include "bench/Offscreen.h"
#include "engine/director/Director.h"
#include "front/Splash.h"

namespace {

void BM_LaunchToFirstIntroFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto game = std::make_unique<Game>();
        if (!game->ok()) {
            state.SkipWithError("the game did not launch");
            break;
        }
        game->frames(1);
        game->render();
        state.PauseTiming();  // tear-down is not part of a launch
        game.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}

// One iteration updates the first 15 s of a fresh intro (it hands over at 17.8 s). Both columns time
// those frames alone, without the launch before them; the counters give wall and CPU per frame.
void BM_IntroFrameUpdate(benchmark::State& state) {
    constexpr int kFrames = 60 * 15;
    WorkClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>();
        if (!game->ok()) return state.SkipWithError("the game did not launch");
        state.ResumeTiming();
        clock.start();
        game->frames(kFrames);
        clock.stop();
        state.PauseTiming();  // nor the tear-down
        game.reset();
        state.ResumeTiming();
    }
    clock.report(state, "frame", double(kFrames) * double(state.iterations()));
}

void BM_IntroFrameRender(benchmark::State& state) {
    Game game;
    if (!game.ok()) return state.SkipWithError("the game did not launch");
    game.frames(60 * 3);
    game.render();  // the first frame decodes the pictures it draws: not timed
    for (auto _ : state) game.render();
    reportFrameCost(state, game.host());
}

// The title screen, 2 s after it was entered.
void BM_TitleFrameRender(benchmark::State& state) {
    Game game;
    if (!game.ok()) return state.SkipWithError("the game did not launch");
    eng::Director::instance().replaceScene(Splash::createScene());
    game.frames(120);
    game.render();  // the first frame decodes the pictures it draws: not timed
    for (auto _ : state) game.render();
    reportFrameCost(state, game.host());
}

}  // namespace

BENCHMARK(BM_LaunchToFirstIntroFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IntroFrameUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IntroFrameRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleFrameRender)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
