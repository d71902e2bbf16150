// Story figures, headless: the update and the software render of the heaviest story frames, and the
// resident memory lap after lap of the whole story.
//  - Completed: stage one complete and its result pop-up up: the fire burning, the six placed parts
//    with their (spent) star bursts, the menu bar animating, the pop-up's glows spinning and its
//    reward swaying.
//  - Bursts: the frames right after all six parts of stage one snapped in the same frame (six
//    fingers), while the six star bursts fly.
//  - Laps: the whole story played through the buttons as a child would (title, six stages, ending,
//    home), three times; each lap's own peak resident memory, and what stays resident after it.
// The update benchmarks' columns time the frames alone (not the stage's set-up before them); their
// counters give the wall and CPU time of those same frames, per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/settingsKeys.h"
#include "bench/BenchGame.h"
#include "bench/FrameCost.h"
#include "bench/Measure.h"
#include "bench/Offscreen.h"
#include "engine/director/Director.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "story/firstPuzzle.h"
#include "story/puzzle.h"
#include "story/storyStage.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// The game, driven as a child plays the story.
class Story : public Game {
public:
    void touch(eng::TouchPhase phase, int finger, eng::Vec2 at) {
        host().touch(phase, finger, eng::Director::instance().view()->designToFrame(at));
    }
    void tap(eng::Vec2 at) {
        touch(eng::TouchPhase::Began, 0, at);
        frames(1);
        touch(eng::TouchPhase::Ended, 0, at);
        frames(1);
    }
    void wait(double seconds) { frames(static_cast<int>(seconds / kFrame + 0.5)); }
    storyStage* stage() const {
        eng::Scene* scene = eng::Director::instance().runningScene();
        return scene && !scene->children().empty() ? dynamic_cast<storyStage*>(scene->children()[0]) : nullptr;
    }
    // Each part taken at its start and moved onto its place, later parts first (they lie on top);
    // with `atOnce`, all of them in the same frame by as many fingers.
    void placeAll(bool atOnce) {
        const auto& pieces = stage()->getPieces();
        int finger = 0;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it, ++finger) {
            const eng::Vec2 target = (*it)->getPartnerPuzzle()->position();
            touch(eng::TouchPhase::Began, finger, (*it)->start());
            touch(eng::TouchPhase::Moved, finger, target);
            touch(eng::TouchPhase::Ended, finger, target);
            if (!atOnce) frames(1);
        }
        frames(1);
    }
    // Stage one on screen with its door open (the tutorial was seen on an earlier launch).
    void openStageOne() {
        eng::Settings::instance().setBool(settingsKey::tutorial, true);
        eng::Director::instance().replaceScene(firstPuzzle::createScene());
        frames(1);
        tap({540, 960});
        wait(1.1);
    }
    // The completed stage as it should be: the fire burning and the pop-up raised above all.
    bool completed() const {
        storyStage* s = stage();
        if (!s || !fire() || fire()->particleCount() == 0) return false;
        bool popUp = false;
        for (eng::Node* child : s->children()) popUp = popUp || child->localZOrder() == 20;
        return popUp;
    }
    // The stage's fire (nullptr when it has none).
    eng::ParticleSystem* fire() const {
        storyStage* s = stage();
        if (!s) return nullptr;
        for (eng::Node* child : s->children())
            if (auto* particles = dynamic_cast<eng::ParticleSystem*>(child)) return particles;
        return nullptr;
    }
    // Six star bursts flying.
    bool bursting() const {
        int flying = 0;
        for (const auto& piece : stage()->getPieces())
            for (eng::Node* child : piece->getPuzzle()->children())
                if (auto* particles = dynamic_cast<eng::ParticleSystem*>(child))
                    flying += particles->particleCount() > 0;
        return flying == 6;
    }
    void countDrawing(benchmark::State& state) {
        render();
        state.counters["quads"] = static_cast<double>(host().renderer().quadCount());
        state.counters["draw_calls"] = static_cast<double>(host().renderer().drawCalls());
    }
    // One lap from the title: start, six stages, the ending, home.
    bool lap() {
        tap({540, 960});
        wait(0.6);
        for (int n = 1; n <= 6; ++n) {
            if (!stage()) return false;
            tap({540, 960});
            wait(1.1);
            if (n == 1 && stage()->childByName("tutoLayout")) tap({540, 960});
            placeAll(false);
            wait(4.5);
            tap({740, 360});
            wait(0.6);
        }
        wait(15.5 - 0.6);
        tap({540, 960});
        wait(1);
        return eng::Director::instance().runningScene()->children().at(0)->className() == "Splash";
    }
};

// Resident memory now, in megabytes.
double residentMegabytes() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Times `count` frames, with the iteration's timing resumed for them alone.
void timeFrames(benchmark::State& state, WorkClock& clock, Story& story, int count) {
    state.ResumeTiming();
    clock.start();
    story.frames(count);
    clock.stop();
    state.PauseTiming();
}

// Where the completed stage's fill goes: the pixels the fire alone costs (the frame drawn once without it).
void reportFireShare(benchmark::State& state, Story& story) {
    const auto* software = dynamic_cast<const eng::SoftwareGraphics*>(&story.host().graphics());
    eng::ParticleSystem* fire = story.fire();
    if (!software || !fire) return;
    story.render();
    const eng::FillCounts with = software->fillCounts();
    fire->setVisible(false);
    story.render();
    const eng::FillCounts without = software->fillCounts();
    fire->setVisible(true);
    state.counters["fire_blended_Mpx"] = static_cast<double>(with.blended - without.blended) / 1e6;
    state.counters["fire_particles"] = static_cast<double>(fire->particleCount());
}

// One iteration: stage one completed afresh, then 10 s of frames with the pop-up up.
void BM_CompletedStageUpdate(benchmark::State& state) {
    Story story;
    if (!story.ok()) return state.SkipWithError("the game did not launch");
    WorkClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        story.openStageOne();
        story.placeAll(false);
        story.wait(4.5);
        if (!story.completed()) return state.SkipWithError("the stage is not in its completed state");
        timeFrames(state, clock, story, 600);
        state.ResumeTiming();
    }
    clock.report(state, "frame", 600.0 * double(state.iterations()));
}

void BM_CompletedStageRender(benchmark::State& state) {
    Story story;
    if (!story.ok()) return state.SkipWithError("the game did not launch");
    story.openStageOne();
    story.placeAll(false);
    story.wait(5.5);
    if (!story.completed()) return state.SkipWithError("the stage is not in its completed state");
    story.render();  // the first frame decodes the pictures it draws: not timed
    for (auto _ : state) story.render();
    story.countDrawing(state);
    reportFrameCost(state, story.host());
    reportFireShare(state, story);
}

// One iteration: a fresh stage one, all six parts snapped in one frame, then the 0.4 s of bursts.
void BM_BurstsUpdate(benchmark::State& state) {
    Story story;
    if (!story.ok()) return state.SkipWithError("the game did not launch");
    WorkClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        story.openStageOne();
        story.placeAll(true);
        if (!story.bursting()) return state.SkipWithError("the six bursts are not flying");
        timeFrames(state, clock, story, 24);
        state.ResumeTiming();
    }
    clock.report(state, "frame", 24.0 * double(state.iterations()));
}

void BM_BurstsRender(benchmark::State& state) {
    Story story;
    if (!story.ok()) return state.SkipWithError("the game did not launch");
    story.openStageOne();
    story.placeAll(true);
    story.wait(0.2);
    if (!story.bursting()) return state.SkipWithError("the six bursts are not flying");
    story.render();  // the first frame decodes the pictures it draws: not timed
    for (auto _ : state) story.render();
    story.countDrawing(state);
}

void BM_StoryLaps(benchmark::State& state) {
    for (auto _ : state) {
        Story story;
        if (!story.ok()) return state.SkipWithError("the game did not launch");
        story.wait(0.5);
        story.tap({880, 303});
        story.wait(1);
        for (int lap = 1; lap <= 3; ++lap) {
            if (!resetPeakResident()) return state.SkipWithError("the peak resident memory cannot be reset");
            if (!story.lap()) return state.SkipWithError("the lap did not end at the title");
            const std::string n = std::to_string(lap);
            state.counters["lap" + n + "_peak_MB"] = peakResidentMegabytes();
            state.counters["lap" + n + "_rss_MB"] = residentMegabytes();
        }
    }
}

}  // namespace

BENCHMARK(BM_CompletedStageUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompletedStageRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstsUpdate)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BurstsRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoryLaps)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
