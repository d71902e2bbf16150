// Label text rasterised by the platform's font backend into one texture.
#include "engine/scene/Label.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/FontRasterizer.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"

namespace eng {

Label* Label::withTrueType(const std::string& text, const std::string& fontFile, float size) {
    return new Label(text, fontFile, false, size);
}

Label* Label::withSystemFont(const std::string& text, const std::string& fontName, float size) {
    return new Label(text, fontName, true, size);
}

Label::Label(const std::string& text, const std::string& font, bool systemFont, float size)
    : text_(text), font_(font), systemFont_(systemFont), fontSize_(size) {
    setAnchor({0.5f, 0.5f});
    rebuild();
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

void Label::setTextColor(Color4B color) {
    if (color == textColor_) return;
    textColor_ = color;
    rebuild();
}

void Label::setAlignment(TextAlign align) {
    if (align == align_) return;
    align_ = align;
    rebuild();
}

void Label::setFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    rebuild();
}

void Label::enableOutline(Color4B color, int width) {
    if (color == outlineColor_ && width == outlineWidth_) return;
    outlineColor_ = color;
    outlineWidth_ = width > 0 ? width : 0;
    rebuild();
}

void Label::rebuild() {
    texture_.reset();
    const Platform& p = platform();
    if (!text_.empty() && p.fonts && p.graphics) {
        TextStyle style;
        style.fontPath = systemFont_ ? p.systemFontPath : assetPath(font_);
        style.size = fontSize_;
        style.color = textColor_;
        style.outlineColor = outlineColor_;
        style.outlineWidth = outlineWidth_;
        Image image = p.fonts->render(text_, style, align_);
        // A missing or damaged font file must not leave the text blank: the system font stands in.
        if (image.width <= 0 && !systemFont_ && !p.systemFontPath.empty()) {
            logOnce("font-fallback:" + style.fontPath,
                    "cannot render text in font " + font_ + "; using the system font");
            style.fontPath = p.systemFontPath;
            image = p.fonts->render(text_, style, align_);
        }
        if (image.width > 0 && image.height > 0) texture_ = p.graphics->createTexture(image);
        else logOnce("font:" + style.fontPath, "cannot render text in font " + style.fontPath);
    }
    setContentSize(texture_ ? Size(float(texture_->width()), float(texture_->height())) : Size());
}

void Label::draw(Renderer& renderer, const Affine& world, float opacity) {
    if (!texture_) return;
    const Color3B tint = color();
    const Rect rect(0, 0, float(texture_->width()), float(texture_->height()));
    renderer.drawQuad(texture_.get(), rect, world,
                      Color4B{tint.r, tint.g, tint.b, uint8_t(std::lround(255 * opacity))});
}

}  // namespace eng
