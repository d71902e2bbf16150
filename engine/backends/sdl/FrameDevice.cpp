// Shots: the frame read back and written as PNG through SDL_image.
#include "engine/backends/sdl/FrameDevice.h"

#include <SDL.h>
#include <SDL_image.h>

namespace eng {

bool FrameDevice::saveFramePng(const std::string& path) {
    Image image = readFrame();
    if (image.pixels.empty()) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace eng
