// Header checks for PNG and JPEG, then SDL_image's decoder, or libjpeg's for a JPEG wanted at half size.
#include "engine/backends/sdl/ImageDecode.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(BRASSLO_LIBJPEG)
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#endif

#include "engine/backends/sdl/AssetStream.h"

namespace eng {

namespace {

struct PixelSize {
    int width, height;
};

bool readBytes(SDL_RWops* rw, uint8_t* out, size_t count) { return SDL_RWread(rw, out, 1, count) == count; }

int bigEndian(const uint8_t* p, int bytes) {
    int value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

std::optional<PixelSize> pngSize(SDL_RWops* rw) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t head[24];
    if (!readBytes(rw, head, sizeof head) || !std::equal(signature, signature + 8, head) ||
        !std::equal(head + 12, head + 16, reinterpret_cast<const uint8_t*>("IHDR")))
        return std::nullopt;
    // Stored as 31-bit values; anything larger reads as huge.
    const uint32_t w = static_cast<uint32_t>(head[16]) << 24 | bigEndian(head + 17, 3);
    const uint32_t h = static_cast<uint32_t>(head[20]) << 24 | bigEndian(head + 21, 3);
    return PixelSize{static_cast<int>(std::min<uint32_t>(w, INT32_MAX)),
                     static_cast<int>(std::min<uint32_t>(h, INT32_MAX))};
}

// After pngSize: whether the rest of the header leaves every pixel opaque (a colour type without
// alpha and no transparency chunk before the image data).
bool pngOpaque(SDL_RWops* rw) {
    uint8_t rest[9];  // depth, colour type, compression, filter, interlace; the chunk's CRC
    if (!readBytes(rw, rest, sizeof rest) || (rest[1] != 0 && rest[1] != 2 && rest[1] != 3)) return false;
    for (;;) {
        uint8_t chunk[8];
        if (!readBytes(rw, chunk, sizeof chunk)) return false;
        const auto type = reinterpret_cast<const char*>(chunk + 4);
        if (std::equal(type, type + 4, "tRNS")) return false;
        if (std::equal(type, type + 4, "IDAT")) return true;
        const Sint64 skip = static_cast<Sint64>(static_cast<uint32_t>(bigEndian(chunk, 4))) + 4;
        if (SDL_RWseek(rw, skip, RW_SEEK_CUR) < 0) return false;
    }
}

// Walks the JPEG markers to the first frame header, which holds the size.
std::optional<PixelSize> jpegSize(SDL_RWops* rw) {
    uint8_t b[2];
    if (!readBytes(rw, b, 2) || b[0] != 0xff || b[1] != 0xd8) return std::nullopt;
    for (;;) {
        if (!readBytes(rw, b, 1)) return std::nullopt;
        if (b[0] != 0xff) return std::nullopt;
        uint8_t marker;
        do {
            if (!readBytes(rw, &marker, 1)) return std::nullopt;
        } while (marker == 0xff);
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) continue;
        uint8_t length[2];
        if (!readBytes(rw, length, 2)) return std::nullopt;
        const int size = bigEndian(length, 2);
        if (size < 2) return std::nullopt;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            uint8_t header[5];
            if (size < 7 || !readBytes(rw, header, sizeof header)) return std::nullopt;
            return PixelSize{bigEndian(header + 3, 2), bigEndian(header + 1, 2)};
        }
        if (SDL_RWseek(rw, size - 2, RW_SEEK_CUR) < 0) return std::nullopt;
    }
}

// A whole JPEG ends with its end-of-image marker; in the coded data 0xff is never followed by 0xd9.
bool jpegHasEnd(SDL_RWops* rw) {
    const Sint64 size = SDL_RWsize(rw);
    const Sint64 tail = std::min<Sint64>(size, 32);
    uint8_t last[32];
    if (tail < 2 || SDL_RWseek(rw, size - tail, RW_SEEK_SET) < 0 || !readBytes(rw, last, static_cast<size_t>(tail)))
        return false;
    for (Sint64 i = tail - 2; i >= 0; --i)
        if (last[i] == 0xff && last[i + 1] == 0xd9) return true;
    return false;
}

bool tooLarge(int width, int height, int limit, std::string& why) {
    if (width <= limit && height <= limit) return false;
    why = std::to_string(width) + " x " + std::to_string(height) + " pixels, over the limit of " +
          std::to_string(limit) + " a side";
    return true;
}

// The checks made before anything is decoded; false with `why` when the file is refused. `header`
// is set for PNG and JPEG files (other kinds are left to the decoder).
bool checkHeader(SDL_RWops* rw, int limit, std::optional<ImageHeader>& header, std::string& why) {
    // Told apart by their first bytes only: SDL_image's own test rejects a cut-off JPEG outright.
    uint8_t magic[4] = {};
    const bool read = readBytes(rw, magic, sizeof magic) && SDL_RWseek(rw, 0, RW_SEEK_SET) == 0;
    const bool png = read && magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G';
    const bool jpeg = read && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff;
    std::optional<PixelSize> size = png ? pngSize(rw) : jpeg ? jpegSize(rw) : std::nullopt;
    if ((png || jpeg) && !size) {
        why = "damaged (no readable header)";
        return false;
    }
    if (size && tooLarge(size->width, size->height, limit, why)) return false;
    if (jpeg && !jpegHasEnd(rw)) {
        why = "damaged (the file is cut short)";
        return false;
    }
    if (size) header = ImageHeader{size->width, size->height, jpeg || pngOpaque(rw), jpeg};
    return true;
}

int limitFor(int maxSide) { return maxSide > 0 ? std::min(maxSide, kMaxImageSide) : kMaxImageSide; }

// SDL_image's decode of the whole file (which it closes), in the format wanted.
SDL_Surface* decodeWhole(SDL_RWops* rw, int limit, bool rgbIfOpaque, std::string& why) {
    SDL_Surface* decoded = IMG_Load_RW(rw, 1);
    if (!decoded) {
        why = std::string("not an image, or damaged: ") + IMG_GetError();
        return nullptr;
    }
    const Uint32 format = decoded->format->format;
    const bool opaque = !SDL_ISPIXELFORMAT_ALPHA(format) && !SDL_ISPIXELFORMAT_INDEXED(format) &&
                        !SDL_HasColorKey(decoded);
    const Uint32 wanted = rgbIfOpaque && opaque ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32;
    if (tooLarge(decoded->w, decoded->h, limit, why) || decoded->w <= 0 || decoded->h <= 0) {
        if (why.empty()) why = "empty image";
        SDL_FreeSurface(decoded);
        return nullptr;
    }
    if (format == wanted) return decoded;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, wanted, 0);
    if (!converted) why = std::string("cannot convert: ") + SDL_GetError();
    SDL_FreeSurface(decoded);
    return converted;
}

#if defined(BRASSLO_LIBJPEG)
// libjpeg reports a fault by calling error_exit, which must not return: it jumps back to the decode.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFailed(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings (data the decoder could get past) are not printed.
void jpegWarned(j_common_ptr, int) {}

// The JPEG in `bytes`, checked already, decoded at half size into RGB24 rows; nullptr with `why` when
// it is damaged, or with `why` empty when its colours cannot come as RGB (CMYK: decoded whole instead).
// Nothing in this frame has a destructor, so the jump back from jpegFailed skips none.
SDL_Surface* decodeJpegAtHalf(const std::vector<uint8_t>& bytes, std::string& why) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFailed;
    error.manager.emit_message = jpegWarned;
    SDL_Surface* volatile surface = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        SDL_FreeSurface(surface);
        why = std::string("not an image, or damaged: ") + error.message;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = 2;
    jpeg_start_decompress(&info);
    surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(info.output_width),
                                             static_cast<int>(info.output_height), 24, SDL_PIXELFORMAT_RGB24);
    if (!surface) {
        jpeg_destroy_decompress(&info);
        why = std::string("cannot convert: ") + SDL_GetError();
        return nullptr;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(info.output_scanline) * surface->pitch;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return surface;
}

// The whole file's bytes (a picture's file is small beside its pixels).
bool readAll(SDL_RWops* rw, std::vector<uint8_t>& bytes) {
    const Sint64 size = SDL_RWsize(rw);
    if (size <= 0 || SDL_RWseek(rw, 0, RW_SEEK_SET) < 0) return false;
    bytes.resize(static_cast<size_t>(size));
    return readBytes(rw, bytes.data(), bytes.size());
}
#endif

}  // namespace

std::optional<ImageHeader> readImageHeader(const std::string& path, int maxSide, std::string& why) {
    SDL_RWops* rw = openAsset(path);
    if (!rw) {
        why = "no such file";
        return std::nullopt;
    }
    std::optional<ImageHeader> header;
    checkHeader(rw, limitFor(maxSide), header, why);
    SDL_RWclose(rw);
    return header;
}

SDL_Surface* decodeImage(const std::string& path, int maxSide, std::string& why, bool rgbIfOpaque,
                         [[maybe_unused]] bool jpegAtHalf) {
    const int limit = limitFor(maxSide);
    SDL_RWops* rw = openAsset(path);
    if (!rw) {
        why = "no such file";
        return nullptr;
    }
    std::optional<ImageHeader> header;
    if (!checkHeader(rw, limit, header, why) || SDL_RWseek(rw, 0, RW_SEEK_SET) < 0) {
        if (why.empty()) why = SDL_GetError();
        SDL_RWclose(rw);
        return nullptr;
    }
#if defined(BRASSLO_LIBJPEG)
    if (jpegAtHalf && header && header->jpeg) {
        std::vector<uint8_t> bytes;
        const bool read = readAll(rw, bytes);
        SDL_RWclose(rw);
        if (!read) {
            why = "cannot be read";
            return nullptr;
        }
        if (SDL_Surface* half = decodeJpegAtHalf(bytes, why)) return half;
        if (!why.empty()) return nullptr;
        rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));  // CMYK: whole, below
        return decodeWhole(rw, limit, rgbIfOpaque, why);
    }
#endif
    return decodeWhole(rw, limit, rgbIfOpaque, why);
}

}  // namespace eng
