// Bunnymark through our engine: N sprites of one texture bouncing under gravity in a window, drawn by
// the engine's renderer (one quad each, full transform) on the window's graphics device. The same
// motion, seed and texture as bunnymark.lua, so the two frame rates compare like for like.
//
//   bunnymark COUNT alpha|additive [--sdl] [--seconds S]    prints "fps N"
//   bunnymark --write-texture FILE                          the bunny as PNG (for the other program)
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/gles2/GlGraphics.h"
#include "engine/backends/sdl/SdlGraphics.h"
#include "engine/render/Renderer.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kBunnyW = 26, kBunnyH = 37;

// A white bunny with pink inner ears, soft edges, transparent around it.
eng::Image bunny() {
    eng::Image image{kBunnyW, kBunnyH, std::vector<uint8_t>(kBunnyW * kBunnyH * 4, 0)};
    struct Blob {
        float cx, cy, rx, ry;
        uint8_t r, g, b;
    };
    const Blob blobs[] = {{8, 9, 3.5f, 9, 240, 240, 240},   {18, 9, 3.5f, 9, 240, 240, 240},
                          {8, 9, 1.5f, 6, 250, 170, 190},   {18, 9, 1.5f, 6, 250, 170, 190},
                          {13, 23, 9, 7.5f, 250, 250, 250}, {13, 31, 10, 5.5f, 245, 245, 245}};
    for (int y = 0; y < kBunnyH; ++y)
        for (int x = 0; x < kBunnyW; ++x)
            for (const Blob& b : blobs) {
                float dx = (x + 0.5f - b.cx) / b.rx, dy = (y + 0.5f - b.cy) / b.ry;
                float edge = (1 - std::sqrt(dx * dx + dy * dy)) * std::min(b.rx, b.ry);
                if (edge <= 0) continue;
                uint8_t* p = &image.pixels[(y * kBunnyW + x) * 4];
                p[0] = b.r, p[1] = b.g, p[2] = b.b;
                p[3] = std::max<uint8_t>(p[3], static_cast<uint8_t>(std::min(1.0f, edge) * 255));
            }
    return image;
}

// The same generator as the Lua side: a 31-bit linear congruential sequence.
struct Lcg {
    uint32_t state = 12345;
    float next() {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return static_cast<float>(state) / 2147483648.0f;
    }
};

struct Bunny {
    float x, y, vx, vy;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-texture") == 0) {
        eng::Image image = bunny();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), kBunnyW, kBunnyH, 32, kBunnyW * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
        return s && IMG_SavePNG(s, argv[2]) == 0 ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: bunnymark COUNT alpha|additive [--sdl] [--seconds S]\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const eng::Blend blend = std::strcmp(argv[2], "additive") == 0 ? eng::Blend::Additive : eng::Blend::Alpha;
    bool sdl = false;
    double seconds = 5;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sdl") == 0) sdl = true;
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // as the game and the other framework filter
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("bunnymark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                          SDL_WINDOW_SHOWN | (sdl ? 0 : SDL_WINDOW_OPENGL));
    if (!window) return 1;
    SDL_Renderer* sdlRenderer = nullptr;
    std::unique_ptr<eng::FrameGraphics> device;
    if (sdl) {
        sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!sdlRenderer) return 1;
        device = std::make_unique<eng::SdlGraphics>(sdlRenderer, kWidth, kHeight, true);
    } else {
        auto gl = std::make_unique<eng::GlGraphics>(window, kWidth, kHeight, false);
        if (!gl->ok()) {
            std::fprintf(stderr, "bunnymark: %s\n", gl->error().c_str());
            return 1;
        }
        device = std::move(gl);
    }
    {
        std::shared_ptr<eng::Texture> texture = device->createTexture(bunny());
        eng::Renderer renderer(*device);
        Lcg random;
        std::vector<Bunny> bunnies(count);
        for (Bunny& b : bunnies) {
            b.x = random.next() * (kWidth - kBunnyW);
            b.y = random.next() * (kHeight - kBunnyH);
            b.vx = random.next() * 10 - 5;
            b.vy = random.next() * 10 - 5;
        }
        // Frame pixels top-left; the sprite's node space runs upwards, so flip it into place.
        const eng::Affine flip{1, 0, 0, -1, 0, static_cast<float>(kHeight)};
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 start = SDL_GetPerformanceCounter(), measureFrom = 0;
        long frames = 0;
        bool quit = false;
        while (!quit) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                if (e.type == SDL_QUIT) quit = true;
            for (Bunny& b : bunnies) {
                b.x += b.vx;
                b.y += b.vy;
                b.vy += 0.75f;
                if (b.x > kWidth - kBunnyW) b.vx = -std::fabs(b.vx), b.x = kWidth - kBunnyW;
                if (b.x < 0) b.vx = std::fabs(b.vx), b.x = 0;
                if (b.y > kHeight - kBunnyH) b.vy *= -0.85f, b.y = kHeight - kBunnyH;
                if (b.y < 0) b.vy = 0, b.y = 0;
            }
            renderer.beginFrame({0, 0, 0, 255}, flip);
            renderer.setBlend(blend);
            for (const Bunny& b : bunnies) {
                eng::Affine at{1, 0, 0, 1, b.x, kHeight - b.y - kBunnyH};
                renderer.drawQuad(texture.get(), eng::Rect(0, 0, kBunnyW, kBunnyH), at, {255, 255, 255, 255});
            }
            renderer.endFrame();
            device->present();
            const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
            if (!measureFrom && elapsed >= 1.5) measureFrom = SDL_GetPerformanceCounter(), frames = 0;
            else ++frames;
            if (measureFrom && static_cast<double>(SDL_GetPerformanceCounter() - measureFrom) / frequency >= seconds)
                quit = true;
        }
        const double measured = static_cast<double>(SDL_GetPerformanceCounter() - measureFrom) / frequency;
        std::printf("fps %.1f\n", frames / measured);
    }
    device.reset();
    if (sdlRenderer) SDL_DestroyRenderer(sdlRenderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
