// What the core asks of a text backend: UTF-8 text rendered into an RGBA image.
#pragma once

#include <string>

#include "engine/base/Types.h"
#include "engine/platform/GraphicsDevice.h"

namespace eng {

// How the lines of a text lie within its box.
enum class TextAlign { Left, Center, Right };

struct TextStyle {
    std::string fontPath;  // a TrueType file (full path); system font names are resolved by the core
    float size = 12;
    Color4B color{255, 255, 255, 255};
    Color4B outlineColor{0, 0, 0, 0};
    int outlineWidth = 0;  // 0: no outline
};

class FontRasterizer {
public:
    virtual ~FontRasterizer() = default;
    // Lines are split at '\n' and aligned within the widest line. An empty image when the font
    // cannot be opened or the text is empty.
    virtual Image render(const std::string& text, const TextStyle& style, TextAlign align) = 0;
    // The size render() gives the text, without rendering it (a layout needs the size at once, the
    // pixels only when the text is drawn); empty where render() gives an empty image.
    virtual Size measure(const std::string& text, const TextStyle& style, TextAlign align) = 0;
};

}  // namespace eng
