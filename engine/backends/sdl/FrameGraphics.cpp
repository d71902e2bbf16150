// Shots (the frame read back, encoded as a PNG and written whole or not at all) and image files
// decoded for the devices' textures.
#include "engine/backends/sdl/FrameGraphics.h"

#include <algorithm>
#include <cmath>

#include "engine/backends/sdl/ImageDecode.h"
#include "engine/backends/sdl/PngEncode.h"
#include "engine/base/OutputFile.h"

namespace eng {

bool FrameGraphics::saveFramePng(const std::string& path, std::string& why) {
    std::string png = encodePng(readFrame());
    if (png.empty()) {
        why = "the frame cannot be encoded";
        return false;
    }
    return writeOutputFile(path, png, why);
}

std::shared_ptr<Texture> FrameGraphics::decodeTexture(const std::string& path, int maxSide, std::string& why,
                                                      const MakeTexture& make, bool rgbIfOpaque, bool jpegAtHalf) {
    return surfaceTexture(decodeImage(path, maxSide, why, rgbIfOpaque, jpegAtHalf), make);
}

std::shared_ptr<Texture> FrameGraphics::surfaceTexture(SDL_Surface* surface, const MakeTexture& make) {
    if (!surface) return nullptr;
    std::shared_ptr<Texture> texture;
    if (surface->w > 0 && surface->h > 0 && SDL_LockSurface(surface) == 0) {
        texture = make(static_cast<const uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h,
                       surface->format->BytesPerPixel);
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return texture;
}

SDL_Rect FrameGraphics::fitFrame(int fw, int fh, int ww, int wh) {
    double scale = std::min(static_cast<double>(ww) / fw, static_cast<double>(wh) / fh);
    int w = static_cast<int>(std::lround(fw * scale)), h = static_cast<int>(std::lround(fh * scale));
    return {(ww - w) / 2, (wh - h) / 2, w, h};
}

}  // namespace eng
