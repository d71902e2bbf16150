// The asset source of the SDL backend.
#include "engine/backends/sdl/AssetStream.h"

#include <SDL_image.h>

namespace eng {

namespace {

AssetOpener& opener() {
    static AssetOpener installed;
    return installed;
}

}  // namespace

SDL_RWops* openAsset(const std::string& path) {
    return opener() ? opener()(path) : SDL_RWFromFile(path.c_str(), "rb");
}

void setAssetOpener(AssetOpener replacement) {
    opener() = std::move(replacement);
}

SDL_Surface* loadRgbaSurface(const std::string& path) {
    SDL_RWops* stream = openAsset(path);
    if (!stream) return nullptr;
    SDL_Surface* decoded = IMG_Load_RW(stream, 1);
    if (!decoded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    return rgba;
}

}  // namespace eng
