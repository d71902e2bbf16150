// Button images, title and press state.
#include "engine/ui/Button.h"

#include <cmath>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"

namespace eng {
namespace {

constexpr float kPressedShrink = 0.95f;  // how a button without a pressed image shows a press

// The length test demands at least one character before the extension, and the comparison is
// case-sensitive: "a.ttf" matches, while ".ttf" and "A.TTF" are treated as system font names.
bool isFontFile(const std::string& font) { return font.size() > 4 && font.compare(font.size() - 4, 4, ".ttf") == 0; }

}  // namespace

Button::Button(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    setAnchor({0.5f, 0.5f});
    loadTextureNormal(normal);
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
    setTouchEnabled(true);
}

Button::~Button() = default;

void Button::load(Picture& picture, const std::string& file) {
    picture.file = file;
    // An empty name also drops the texture held before, which is what makes draw fall back to the
    // normal image.
    picture.texture = file.empty() ? nullptr : Director::instance().textures().get(file);
}

void Button::loadTextureNormal(const std::string& file) {
    load(normal_, file);
    const Texture* t = normal_.texture.get();
    // Only the normal image sets the content size, so loading another one resizes the button; with
    // no texture the size goes back to the default Size().
    setContentSize(t ? Size(float(t->width()), float(t->height())) : Size());
}

void Button::loadTexturePressed(const std::string& file) { load(pressed_, file); }
void Button::loadTextureDisabled(const std::string& file) { load(disabled_, file); }

const std::string& Button::titleText() const { return titleText_; }

void Button::setTitleText(const std::string& text) {
    titleText_ = text;
    rebuildTitle();
}

void Button::setTitleFont(const std::string& font) {
    titleFont_ = font;
    rebuildTitle();
}

void Button::setTitleFontSize(float size) {
    titleSize_ = size;
    rebuildTitle();
}

void Button::setTitleColor(Color3B color) {
    titleColor_ = color;
    rebuildTitle();
}

// Every title setter ends here. A font, size or colour set while the text is empty is only stored,
// and applies once text arrives. Each rebuild destroys the previous label, so a pointer taken from
// titleLabel() must not be kept across a setter call.
void Button::rebuildTitle() {
    if (titleText_.empty()) {
        title_.reset();
        return;
    }
    title_.reset(isFontFile(titleFont_) ? Label::withTrueType(titleText_, titleFont_, titleSize_)
                                        : Label::withSystemFont(titleText_, titleFont_, titleSize_));
    title_->setAlignment(TextAlign::Center);
    title_->setTextColor(Color4B{titleColor_.r, titleColor_.g, titleColor_.b, 255});
}

void Button::draw(Renderer& renderer, const Affine& world, float opacity) {
    const Size size = contentSize();
    const Vec2 centre(size.width / 2, size.height / 2);
    const Picture* image = &normal_;
    Affine look = world;
    // Disabled is tested first, so a button disabled while held shows no press.
    if (!isEnabled()) {
        if (disabled_.texture) image = &disabled_;
    } else if (pressedNow_) {
        if (pressed_.texture) {
            image = &pressed_;
        } else {
            const float s = kPressedShrink;
            // The translation keeps the centre in place while scaling. With a width of 100 the
            // centre is 50, and 50 * 0.95 + 2.5 is 50 again; the edges move to 2.5 and 97.5.
            look = world * Affine{s, 0, 0, s, centre.x * (1 - s), centre.y * (1 - s)};
        }
    }
    const Color3B tint = color();
    const Color4B vertex{tint.r, tint.g, tint.b, static_cast<uint8_t>(std::lround(255 * opacity))};
    if (const Texture* t = image->texture.get()) {
        const float w = float(t->width()), h = float(t->height());
        // Centres the image at its own size without stretching it: a 120-wide image on a 100-wide
        // button starts at 50 - 60 = -10.
        const Affine at = look * Affine{1, 0, 0, 1, centre.x - w / 2, centre.y - h / 2};
        renderer.drawQuad(t, Rect(0, 0, w, h), at, vertex);
    }
    if (title_) {
        // The position is set on every draw, so the title follows a changed content size. Using
        // `look` makes it shrink together with the image.
        title_->setPosition(centre);
        title_->draw(renderer, look * title_->localTransform(), opacity);
    }
}

void Button::onExit() {
    // A button that leaves while held may not get the end of its touch, so the press is cleared
    // here; otherwise it could return still drawn as pressed.
    pressedNow_ = false;
    Widget::onExit();
}

void Button::touchBegan(Touch& touch) {
    pressedNow_ = true;
    Widget::touchBegan(touch);
}

void Button::touchMoved(Touch& touch) {
    // Sliding off the button releases the look and sliding back restores it. The flag changes
    // before the base call, so whatever that call runs already sees the new state.
    pressedNow_ = hitTest(touch.location);
    Widget::touchMoved(touch);
}

void Button::touchEnded(Touch& touch) {
    pressedNow_ = false;
    Widget::touchEnded(touch);
}

void Button::touchCancelled(Touch& touch) {
    pressedNow_ = false;
    Widget::touchCancelled(touch);
}

}  // namespace eng
