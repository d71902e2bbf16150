// The phone frame offscreen, shared by the benchmarks: our software device, and SDL's own software
// renderer on a surface of the same size to compare it with.
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/backends/sdl/SoftwareGraphics.h"

struct Offscreen {
    static constexpr int kWidth = 1080, kHeight = 1920;
    Offscreen() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        graphics = std::make_unique<eng::SoftwareGraphics>(kWidth, kHeight);
    }
    ~Offscreen() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<eng::SoftwareGraphics> graphics;
};
