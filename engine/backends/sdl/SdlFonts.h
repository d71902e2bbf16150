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

private:
    TTF_Font* font(const std::string& path, int size, int outline);
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
};

}  // namespace eng
