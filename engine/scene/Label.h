// A text label in a system font ("Arial" and other names resolve to the platform's system font,
// which covers Latin and Hangul) or in a TrueType file, with colour, alignment, multi-line text and
// an outline. Every change of text or style measures the text again at once, so the content size
// is always the size of the text as drawn (outline included), in design units. A TrueType file that
// is missing or damaged is logged once and the system font draws the text instead. The text is
// rasterised when the label is first drawn (or asked for its texture), or taken from the text cache
// where the same text and style were shown before: a label styled in several steps rasterises once,
// a label never shown not at all.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/FontRasterizer.h"
#include "engine/platform/Texture.h"
#include "engine/render/TextCache.h"
#include "engine/scene/Node.h"

namespace eng {

class Label : public Node {
public:
    // `fontFile` is a TrueType file in the asset tree.
    static Label* withTrueType(const std::string& text, const std::string& fontFile, float size);
    // `fontName` is a system font name.
    static Label* withSystemFont(const std::string& text, const std::string& fontName, float size);

    const char* kind() const override { return "Label"; }

    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    void setTextColor(Color4B color);
    Color4B textColor() const { return textColor_; }
    // Alignment of the lines ('\n' separates them) within the label's box.
    void setAlignment(TextAlign align);
    TextAlign alignment() const { return align_; }
    void setFontSize(float size);
    float fontSize() const { return fontSize_; }
    // The font as the game named it (file or system name).
    const std::string& font() const { return font_; }
    bool isSystemFont() const { return systemFont_; }
    // Width in design units; 0 removes the outline.
    void enableOutline(Color4B color, int width);
    Color4B outlineColor() const { return outlineColor_; }
    int outlineWidth() const { return outlineWidth_; }
    // The rasterised text (nullptr for empty text or an unusable font).
    const std::shared_ptr<Texture>& texture() const;

    void draw(Renderer& renderer, const Affine& world, float opacity) override;

private:
    Label(const std::string& text, const std::string& font, bool systemFont, float size);
    void rebuild();  // re-rasterises the text and updates the content size

    std::string text_;
    std::string font_;
    bool systemFont_ = false;
    float fontSize_ = 12;
    Color4B textColor_{255, 255, 255, 255};
    TextAlign align_ = TextAlign::Left;
    Color4B outlineColor_{0, 0, 0, 0};
    int outlineWidth_ = 0;
    TextKey key_;  // the text and style as measured
    mutable std::shared_ptr<Texture> texture_;
};

}  // namespace eng
