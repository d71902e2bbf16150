// A button from normal, pressed and disabled images, with an optional title. Touch-enabled from the
// start; it claims a touch as every widget does (Widget.h) and reports began, moved, ended (released
// inside) or cancelled (released outside, cancelled, or taken over by a scrolling scroll view).
// Its content size is the normal image's size; the other images are drawn centred on it.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/Texture.h"
#include "engine/ui/Widget.h"

namespace eng {

class Label;

class Button : public Widget {
public:
    // Empty names mean none: without a pressed image the normal one is shown pressed (slightly
    // smaller); without a disabled image the normal one is shown while disabled.
    explicit Button(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "");
    ~Button() override;
    const char* kind() const override { return "Button"; }

    void loadTextureNormal(const std::string& file);
    void loadTexturePressed(const std::string& file);
    void loadTextureDisabled(const std::string& file);
    const std::string& normalImage() const { return normal_.file; }
    const std::string& pressedImage() const { return pressed_.file; }
    const std::string& disabledImage() const { return disabled_.file; }

    // The title is centred on the button. Until set otherwise: system font "Arial", size 24, white.
    void setTitleText(const std::string& text);
    const std::string& titleText() const;
    // A system font name, or a TrueType file in the asset tree (a name ending in ".ttf").
    void setTitleFont(const std::string& font);
    void setTitleFontSize(float size);
    void setTitleColor(Color3B color);
    // The title's label (nullptr until a title is set); it is drawn by the button, not a child.
    Label* titleLabel() const { return title_.get(); }

    // Whether a touch is held down on the button right now.
    bool isPressed() const { return pressedNow_; }

    void onExit() override;

    void draw(Renderer& renderer, const Affine& world, float opacity) override;

protected:
    void touchBegan(Touch& touch) override;
    void touchMoved(Touch& touch) override;
    void touchEnded(Touch& touch) override;
    void touchCancelled(Touch& touch) override;

private:
    struct Picture {
        std::string file;
        std::shared_ptr<Texture> texture;
    };
    static void load(Picture& picture, const std::string& file);
    void rebuildTitle();  // a new label from the title settings below

    std::string titleText_;

    Picture normal_, pressed_, disabled_;
    std::unique_ptr<Label> title_;
    std::string titleFont_ = "Arial";
    float titleSize_ = 24;
    Color3B titleColor_ = colors::white;
    bool pressedNow_ = false;
};

}  // namespace eng
