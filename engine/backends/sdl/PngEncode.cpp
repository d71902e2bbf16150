// PNG encoding through SDL_image into a growing in-memory stream.
#include "engine/backends/sdl/PngEncode.h"

#include <SDL_image.h>

namespace eng {

namespace {

// A write-only SDL stream appending to a string.
size_t appendTo(SDL_RWops* stream, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::string*>(stream->hidden.unknown.data1);
    out->append(static_cast<const char*>(data), size * count);
    return count;
}

Sint64 sizeOf(SDL_RWops* stream) {
    return static_cast<Sint64>(static_cast<std::string*>(stream->hidden.unknown.data1)->size());
}

Sint64 seekEnd(SDL_RWops* stream, Sint64 offset, int whence) {
    // The encoder only asks where it is; the stream is always at its end.
    return offset == 0 && whence != RW_SEEK_SET ? sizeOf(stream) : -1;
}

int closeStream(SDL_RWops* stream) {
    SDL_FreeRW(stream);
    return 0;
}

}  // namespace

std::string encodePng(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return {};
    // SDL only reads the pixels through this surface.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 32,
                                           image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {};
    std::string bytes;
    SDL_RWops* stream = SDL_AllocRW();
    bool ok = false;
    if (stream) {
        stream->type = SDL_RWOPS_UNKNOWN;
        stream->hidden.unknown.data1 = &bytes;
        stream->size = sizeOf;
        stream->seek = seekEnd;
        stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
        stream->write = appendTo;
        stream->close = closeStream;
        ok = IMG_SavePNG_RW(surface, stream, 1) == 0;
    }
    SDL_FreeSurface(surface);
    return ok ? bytes : std::string();
}

}  // namespace eng
