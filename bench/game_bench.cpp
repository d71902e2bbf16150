// Whole-game figures, headless: launch to the first rendered frame of the intro (the host's start-up
// and the preload of the whole sound catalogue included), the update and the software render of one
// intro frame, and peak resident memory after the preload.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/NativeEntry.h"
#include "bench/Offscreen.h"
#include "engine/app/Application.h"
#include "engine/backends/sdl/Host.h"

namespace {

// A launched game on a fresh data folder.
class Game {
public:
    Game() {
        char pattern[] = "/tmp/brasslo-bench-XXXXXX";
        dir_ = mkdtemp(pattern);
        eng::HostOptions options;
        options.dataDir = dir_;
        options.assetsDir = BRASSLO_BENCH_ASSETS;
        options.seed = 1;
        host_ = std::make_unique<eng::Host>(options);
        if (!eng::Application::instance()) nativeEntry();
        ok_ = host_->start() && host_->launch();
    }
    ~Game() {
        host_.reset();
        std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }
    eng::Host& host() { return *host_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) host_->runFrame();
    }
    void render() {
        host_->renderFrame();
        SDL_RenderFlush(host_->graphics().renderer());
    }

private:
    std::string dir_;
    std::unique_ptr<eng::Host> host_;
    bool ok_ = false;
};

void BM_LaunchToFirstIntroFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto game = std::make_unique<Game>();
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
    auto game = std::make_unique<Game>();
    int frames = 0;
    for (auto _ : state) {
        game->host().runFrame();
        if (++frames == 60 * 15) {  // stay inside the intro's timeline (it hands over at 17.8 s)
            state.PauseTiming();
            game = std::make_unique<Game>();
            frames = 0;
            state.ResumeTiming();
        }
    }
}

void BM_IntroFrameRender(benchmark::State& state) {
    Game game;
    game.frames(60 * 3);
    for (auto _ : state) game.render();
}

}  // namespace

BENCHMARK(BM_LaunchToFirstIntroFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IntroFrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntroFrameRender)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
