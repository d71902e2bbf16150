// Sprite throughput in software frames: the engine's batched path (Renderer::drawQuad with full
// transforms, one geometry call per texture run, our span rasteriser) against SDL's software renderer
// drawing the same quads, already transformed, in one SDL_RenderGeometry call. The ratio benchmark
// times both side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "bench/Offscreen.h"
#include "engine/render/Renderer.h"

namespace {

struct Scene {
    explicit Scene(Offscreen& screen, int count) {
        eng::Image image{64, 64, std::vector<uint8_t>(64 * 64 * 4)};
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i] = static_cast<uint8_t>(i / 4 % 64 * 4);
            image.pixels[i + 1] = static_cast<uint8_t>(i / 256 * 4);
            image.pixels[i + 2] = 128;
            image.pixels[i + 3] = (i / 4 % 7) ? 255 : 128;
        }
        texture = screen.graphics->createTexture(image);
        sdlTexture = SDL_CreateTexture(screen.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 64, 64);
        SDL_UpdateTexture(sdlTexture, nullptr, image.pixels.data(), 64 * 4);
        SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_BLEND);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0, Offscreen::kWidth), y(0, Offscreen::kHeight), turn(0, 6.2832f),
            scale(0.5f, 2.0f);
        for (int i = 0; i < count; ++i) {
            float s = scale(random), r = turn(random);
            eng::Affine world;
            world.a = std::cos(r) * s;
            world.b = std::sin(r) * s;
            world.c = -std::sin(r) * s;
            world.d = std::cos(r) * s;
            world.tx = x(random);
            world.ty = y(random);
            worlds.push_back(world);
        }
        // The same quads for SDL directly: node space (0..64, 0..64) through the world and the
        // design-to-frame flip, as the renderer computes them.
        for (const eng::Affine& w : worlds) {
            const eng::Vec2 corners[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
            const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            int base = static_cast<int>(vertices.size());
            for (int k = 0; k < 4; ++k) {
                eng::Vec2 p = flip.apply(w.apply(corners[k]));
                vertices.push_back({{p.x, p.y}, {255, 255, 255, 255}, {uv[k][0], uv[k][1]}});
            }
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
        }
    }
    void drawEngine(eng::Renderer& renderer) const {
        renderer.beginFrame({0, 0, 0, 255}, flip);
        for (const eng::Affine& w : worlds)
            renderer.drawQuad(texture.get(), eng::Rect(0, 0, 64, 64), w, {255, 255, 255, 255});
        renderer.endFrame();
    }
    void drawRaw(SDL_Renderer* sdl) const {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_RenderGeometry(sdl, sdlTexture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }
    eng::Affine flip{1, 0, 0, -1, 0, Offscreen::kHeight};
    ~Scene() { SDL_DestroyTexture(sdlTexture); }
    std::shared_ptr<eng::Texture> texture;
    SDL_Texture* sdlTexture = nullptr;
    std::vector<eng::Affine> worlds;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

void BM_SpritesEngineRenderer(benchmark::State& state) {
    Offscreen screen;
    Scene scene(screen, static_cast<int>(state.range(0)));
    eng::Renderer renderer(*screen.graphics);
    for (auto _ : state) {
        scene.drawEngine(renderer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["drawCalls"] = static_cast<double>(renderer.drawCalls());
}

void BM_SpritesRawGeometry(benchmark::State& state) {
    Offscreen screen;
    Scene scene(screen, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.drawRaw(screen.renderer);
        SDL_RenderFlush(screen.renderer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Both paths in one loop, alternating, so machine noise hits them alike; "ratio" is the engine's
// throughput over SDL's (1 = as fast).
void BM_SpritesSideBySide(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Offscreen screen;
    Scene scene(screen, static_cast<int>(state.range(0)));
    eng::Renderer renderer(*screen.graphics);
    double engine = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        scene.drawEngine(renderer);
        auto t1 = Clock::now();
        scene.drawRaw(screen.renderer);
        SDL_RenderFlush(screen.renderer);
        auto t2 = Clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t2 - t1).count();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engine / n * 1e3;
    state.counters["raw_ms"] = raw / n * 1e3;
    state.counters["ratio"] = raw / engine;
}

}  // namespace

BENCHMARK(BM_SpritesEngineRenderer)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesRawGeometry)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesSideBySide)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
