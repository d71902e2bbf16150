// SDL_ttf rasteriser: each line rendered blended, outline first, composited with straight alpha.
#include "engine/backends/sdl/SdlFonts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/backends/sdl/AssetStream.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

// Straight-alpha "source over destination" of an SDL surface into the image at (x, y), in integers
// (alphas of 0..255, the sums scaled by 255 squared).
void compositeOver(Image& image, SDL_Surface* source, int x, int y) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return;
    SDL_LockSurface(rgba);
    const int col0 = std::max(0, -x), col1 = std::min(rgba->w, image.width - x);
    for (int row = 0; row < rgba->h; ++row) {
        int dy = y + row;
        if (dy < 0 || dy >= image.height) continue;
        const auto* src = static_cast<const uint8_t*>(rgba->pixels) + row * rgba->pitch;
        for (int col = col0; col < col1; ++col) {
            const uint8_t* s = src + col * 4;
            uint8_t* d = &image.pixels[(static_cast<size_t>(dy) * image.width + x + col) * 4];
            const uint32_t sa = s[3], da = d[3];
            if (sa == 0) continue;
            if (sa == 255 || da == 0) {
                std::copy(s, s + 4, d);
                continue;
            }
            const uint32_t under = da * (255 - sa), out = sa * 255 + under;
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * sa * 255 + d[k] * under + out / 2) / out);
            d[3] = static_cast<uint8_t>((out + 127) / 255);
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
}

SDL_Surface* renderLine(TTF_Font* font, const std::string& line, Color4B color) {
    if (line.empty()) return nullptr;
    return TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{color.r, color.g, color.b, color.a});
}

}  // namespace

SdlFonts::SdlFonts() {
    if (!TTF_WasInit() && TTF_Init() != 0) logDebug(std::string("fonts: ") + TTF_GetError());
}

SdlFonts::~SdlFonts() {
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* SdlFonts::font(const std::string& path, int size, int outline) {
    auto key = std::make_tuple(path, size, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    SDL_RWops* stream = openAsset(path);
    TTF_Font* font = stream ? TTF_OpenFontRW(stream, 1, size) : nullptr;
    if (!font) logOnce("font:" + path, "fonts: cannot open \"" + path + "\"");
    else if (outline > 0) TTF_SetFontOutline(font, outline);
    fonts_[key] = font;
    return font;
}

bool SdlFonts::fontsOf(const TextStyle& style, TTF_Font*& fill, TTF_Font*& stroke, int& outline) {
    const int size = std::max(1, static_cast<int>(std::lround(style.size)));
    outline = std::max(0, style.outlineWidth);
    fill = font(style.fontPath, size, 0);
    stroke = outline > 0 ? font(style.fontPath, size, outline) : nullptr;
    return fill && (outline == 0 || stroke);
}

// A line's width as render() draws it: the stroke's, else the fill's and the outline on both sides
// (SDL_ttf sizes a line exactly as wide as it renders it, an outlined font's outline included).
Size SdlFonts::measure(const std::string& text, const TextStyle& style, TextAlign) {
    TTF_Font *fill = nullptr, *stroke = nullptr;
    int outline = 0;
    if (text.empty() || !fontsOf(style, fill, stroke, outline)) return {};
    const std::vector<std::string> lines = splitLines(text);
    int width = 0;
    for (const std::string& line : lines) {
        int w = 0, h = 0;
        if (line.empty() || TTF_SizeUTF8(stroke ? stroke : fill, line.c_str(), &w, &h) != 0 || w <= 0) continue;
        width = std::max(width, stroke ? w : w + 2 * outline);
    }
    const int lineHeight = TTF_FontLineSkip(fill) + 2 * outline;
    return {float(std::max(width, 1)), float(lineHeight * static_cast<int>(lines.size()))};
}

Image SdlFonts::render(const std::string& text, const TextStyle& style, TextAlign align) {
    TTF_Font *fill = nullptr, *stroke = nullptr;
    int outline = 0;
    if (text.empty() || !fontsOf(style, fill, stroke, outline)) return {};

    struct Line {
        SDL_Surface* fill;
        SDL_Surface* stroke;
        int width;
    };
    std::vector<Line> lines;
    int width = 0;
    for (const std::string& lineText : splitLines(text)) {
        Line line{renderLine(fill, lineText, style.color),
                  stroke ? renderLine(stroke, lineText, style.outlineColor) : nullptr, 0};
        line.width = line.stroke ? line.stroke->w : line.fill ? line.fill->w + 2 * outline : 0;
        width = std::max(width, line.width);
        lines.push_back(line);
    }
    int lineHeight = TTF_FontLineSkip(fill) + 2 * outline;
    Image image;
    image.width = std::max(width, 1);
    image.height = lineHeight * static_cast<int>(lines.size());
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        int x = align == TextAlign::Left     ? 0
                : align == TextAlign::Center ? (width - line.width) / 2
                                             : width - line.width;
        int y = static_cast<int>(i) * lineHeight;
        if (line.stroke) compositeOver(image, line.stroke, x, y);
        if (line.fill) compositeOver(image, line.fill, x + outline, y + outline);
        SDL_FreeSurface(line.stroke);
        SDL_FreeSurface(line.fill);
    }
    return image;
}

}  // namespace eng
