// Shots: the frame read back and written as a PNG by SDL_image.
#include "engine/backends/sdl/FrameGraphics.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace eng {

bool FrameGraphics::saveFramePng(const std::string& path) {
    Image image = readFrame();
    if (image.pixels.empty()) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

SDL_Rect FrameGraphics::fitFrame(int fw, int fh, int ww, int wh) {
    double scale = std::min(static_cast<double>(ww) / fw, static_cast<double>(wh) / fh);
    int w = static_cast<int>(std::lround(fw * scale)), h = static_cast<int>(std::lround(fh * scale));
    return {(ww - w) / 2, (wh - h) / 2, w, h};
}

}  // namespace eng
