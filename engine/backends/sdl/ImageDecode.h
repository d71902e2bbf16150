// Image files decoded for textures, within a size budget. PNG and JPEG sizes are read from the file's
// header before anything is decoded, so an oversized file costs no memory; a JPEG without its end
// marker (a cut-off file) is refused as damaged rather than shown part grey.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace eng {

// No image is larger than this on either side, whatever the renderer allows (a full-screen picture
// of the largest design is 1920 high).
inline constexpr int kMaxImageSide = 4096;

// What a PNG or JPEG file's header tells before anything is decoded: its size, and whether every
// pixel is opaque (no alpha channel or transparent colour), and whether it is a JPEG.
struct ImageHeader {
    int width, height;
    bool opaque;
    bool jpeg;
};

// The header of a PNG or JPEG file that passes the checks decodeImage makes first; nullopt with `why`
// when the file is refused, or with `why` empty when it is of another kind (only decoding tells).
std::optional<ImageHeader> readImageHeader(const std::string& path, int maxSide, std::string& why);

// The file as an RGBA32 surface (the caller frees it), or nullptr with `why`. `maxSide` is the
// renderer's limit (0: none); the budget above applies as well. With `rgbIfOpaque`, a file without
// any transparency (no alpha channel, colour key or palette) comes as RGB24 instead: opaque by
// nature, it needs neither the conversion nor an alpha scan. With `jpegAtHalf`, a JPEG comes as RGB24
// at half its resolution, (w + 1) / 2 x (h + 1) / 2, scaled by the decoder itself so the whole
// picture is never held (a 2600 x 1920 one: 3.7 MB instead of 15); other files, and every file where
// the decoder is not at hand (the page), come whole as before.
SDL_Surface* decodeImage(const std::string& path, int maxSide, std::string& why, bool rgbIfOpaque = false,
                         bool jpegAtHalf = false);

}  // namespace eng
