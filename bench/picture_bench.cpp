// Picture puzzle figures, headless: the update and the software render of the heaviest board (a
// special picture on Hard, 40 pieces, first in play, then completed with its rain of stars), of the
// chooser while its list scrolls, and resident memory from one board to the next over all 45.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <vector>

#include "app/settingsKeys.h"
#include "bench/BenchGame.h"
#include "bench/FrameCost.h"
#include "bench/Measure.h"
#include "bench/Offscreen.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/ScrollView.h"
#include "picture/PuzzlePickScene.h"
#include "picture/PuzzleScene.h"

namespace {

constexpr int kSecond = 60;  // frames

// Resident memory now, in megabytes.
double rssMegabytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

eng::Node* runningLayer() { return eng::Director::instance().runningScene()->children()[0]; }

PuzzleScene* openBoard(Game& game, int picture, int difficulty) {
    eng::Settings::instance().setInt(settingsKey::puzzleSceneIdx, picture);
    eng::Settings::instance().setInt(settingsKey::puzzleDifficulty, difficulty);
    eng::Director::instance().replaceScene(PuzzleScene::createScene());
    game.frames(2);
    return static_cast<PuzzleScene*>(runningLayer());
}

// Puts every piece on its cell and runs until the check has completed the board.
void complete(Game& game, PuzzleScene* board) {
    for (size_t i = 0; i < board->getPieces().size(); ++i) {
        eng::Sprite* piece = board->getPieces()[i];
        const eng::Sprite* cell = board->getCells()[i];
        const eng::Size size = piece->contentSize();
        piece->setPosition(cell->parent()->toWorld(cell->position()) + eng::Vec2(size.width / 2, -size.height / 2));
    }
    for (int i = 0; i < 2 * kSecond && !board->getPieces().empty(); ++i) game.frames(1);
}

// The heaviest board, in play (checked every 0.1 s) or completed with the rain well under way.
std::unique_ptr<Game> heaviestBoard(bool completed) {
    auto game = std::make_unique<Game>();
    PuzzleScene* board = openBoard(*game, 13, 2);
    game->frames(kSecond + 10);
    if (completed) {
        complete(*game, board);
        game->frames(5 * kSecond);
    }
    game->render();  // the first frame decodes the pictures it draws: not timed
    return game;
}

void BM_HeaviestBoardUpdate(benchmark::State& state) {
    auto game = heaviestBoard(state.range(0) != 0);
    if (!game->ok()) state.SkipWithError("the game did not launch");
    for (auto _ : state) game->frames(1);
}

void BM_HeaviestBoardRender(benchmark::State& state) {
    auto game = heaviestBoard(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        game->frames(1);
        state.ResumeTiming();
        game->render();
    }
    reportFrameCost(state, game->host());
}

// The chooser with its list gliding from top to bottom and back, 3 s each way.
std::unique_ptr<Game> scrollingChooser(eng::ScrollView*& list) {
    auto game = std::make_unique<Game>();
    eng::Director::instance().replaceScene(PuzzlePickScene::createScene());
    game->frames(2);
    for (eng::Node* child : runningLayer()->children())
        if (auto* scroll = dynamic_cast<eng::ScrollView*>(child)) list = scroll;
    game->render();  // the first frame decodes the pictures it draws: not timed
    return game;
}

void keepScrolling(eng::ScrollView* list) {
    if (!list->isAutoScrolling()) list->scrollToPercentVertical(list->scrollPercent() < 50 ? 100 : 0, 3.0, false);
}

void BM_ScrollingChooserUpdate(benchmark::State& state) {
    eng::ScrollView* list = nullptr;
    auto game = scrollingChooser(list);
    for (auto _ : state) {
        keepScrolling(list);
        game->frames(1);
    }
}

void BM_ScrollingChooserRender(benchmark::State& state) {
    eng::ScrollView* list = nullptr;
    auto game = scrollingChooser(list);
    for (auto _ : state) {
        state.PauseTiming();
        keepScrolling(list);
        game->frames(1);
        state.ResumeTiming();
        game->render();
    }
    reportFrameCost(state, game->host());
}

// Every picture at every difficulty in turn, each completed and drawn. The texture cache keeps each
// picture once it has been seen, so memory may rise over the first 15 boards; after that it must
// stay flat however many boards are played.
void BM_AllBoardsMemory(benchmark::State& state) {
    for (auto _ : state) {
        Game game;
        std::vector<double> rss;
        for (int difficulty = 0; difficulty < 3; ++difficulty)
            for (int picture = 1; picture <= 15; ++picture) {
                PuzzleScene* board = openBoard(game, picture, difficulty);
                game.frames(kSecond + 10);
                game.render();
                complete(game, board);
                game.frames(kSecond);
                game.render();
                rss.push_back(rssMegabytes());
            }
        state.counters["rss_board_1_MB"] = rss[0];
        state.counters["rss_board_15_MB"] = rss[14];
        state.counters["rss_board_45_MB"] = rss[44];
        state.counters["growth_per_board_after_15_MB"] = (rss[44] - rss[14]) / 30;
    }
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}

// One pass of the periodic check over the 40 loose pieces of the heaviest board.
void BM_HeaviestBoardCheckPass(benchmark::State& state) {
    Game game;
    PuzzleScene* board = openBoard(game, 13, 2);
    for (auto _ : state) board->checkPuzzlePosition(0.1f);
    if (board->getPlacedCount() != 0) state.SkipWithError("a piece snapped: the pass measured is not the common one");
}

}  // namespace

BENCHMARK(BM_HeaviestBoardUpdate)->ArgName("completed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaviestBoardCheckPass)->Unit(benchmark::kMicrosecond);
// Render benchmarks run a fixed number of frames so that every build draws the same frames: the
// chooser one whole glide down and back, the boards two seconds.
BENCHMARK(BM_HeaviestBoardRender)->ArgName("completed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_ScrollingChooserUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollingChooserRender)->Unit(benchmark::kMillisecond)->Iterations(6 * kSecond);
BENCHMARK(BM_AllBoardsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
