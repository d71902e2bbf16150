// Text rendering with SDL_ttf: lines split at '\n', aligned within the widest line, an optional
// outline drawn under the fill. Fonts are opened once per file, size and outline width.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>

#include "engine/platform/FontRasterizer.h"

namespace eng {

class SdlFonts : public FontRasterizer {
public:
    SdlFonts();
    ~SdlFonts() override;
    Image render(const std::string& text, const TextStyle& style, TextAlign align) override;
    Size measure(const std::string& text, const TextStyle& style, TextAlign align) override;

private:
    TTF_Font* font(const std::string& path, int size, int outline);
    // The fill and (with an outline) the stroke font of a style; false when either cannot be opened.
    bool fontsOf(const TextStyle& style, TTF_Font*& fill, TTF_Font*& stroke, int& outline);
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
};

}  // namespace eng
