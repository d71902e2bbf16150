// Label text rasterised by the platform's font backend, its texture shared through the text cache.
#include "engine/scene/Label.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/FontRasterizer.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextCache.h"
#include "engine/scene/NodeServices.h"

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
    Size size;
    if (!text_.empty() && p.fonts && p.graphics) {
        key_.text = text_;
        key_.style.fontPath = systemFont_ ? p.systemFontPath : assetPath(font_);
        key_.style.size = fontSize_;
        key_.style.color = textColor_;
        key_.style.outlineColor = outlineColor_;
        key_.style.outlineWidth = outlineWidth_;
        key_.align = align_;
        size = p.fonts->measure(text_, key_.style, align_);
        // A missing or damaged font file must not leave the text blank: the system font stands in.
        if (size.width <= 0 && !systemFont_ && !p.systemFontPath.empty()) {
            logOnce("font-fallback:" + key_.style.fontPath,
                    "cannot render text in font " + font_ + "; using the system font");
            key_.style.fontPath = p.systemFontPath;
            size = p.fonts->measure(text_, key_.style, align_);
        }
        if (size.width <= 0)
            logOnce("font:" + key_.style.fontPath, "cannot render text in font " + key_.style.fontPath);
    }
    setContentSize(size);
}

const std::shared_ptr<Texture>& Label::texture() const {
    const Platform& p = platform();
    if (texture_ || contentSize().width <= 0 || !p.fonts) return texture_;
    TextCache& texts = NodeServices::instance().texts();
    texture_ = texts.find(key_);
    if (!texture_) texture_ = texts.make(key_, p.fonts->render(key_.text, key_.style, key_.align));
    return texture_;
}

void Label::draw(Renderer& renderer, const Affine& world, float opacity) {
    if (!texture()) return;
    const Color3B tint = color();
    const Rect rect(0, 0, float(texture_->width()), float(texture_->height()));
    renderer.drawQuad(texture_.get(), rect, world,
                      Color4B{tint.r, tint.g, tint.b, uint8_t(std::lround(255 * opacity))});
}

}  // namespace eng
