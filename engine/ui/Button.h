// A button from normal, pressed and disabled images, with an optional title. It claims a touch that
// begins inside it while it and its ancestors are visible, enabled and touch-enabled, and reports
// began, moved, ended (released inside) or cancelled (released outside, or cancelled).
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace eng {

class Sprite;
class Label;

class Button : public Widget {
public:
    // Empty names mean none: without a pressed image the normal one is shown pressed (slightly
    // smaller); without a disabled image the normal one is shown.
    explicit Button(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "");
    const char* kind() const override { return "Button"; }

    void loadTextureNormal(const std::string& file);
    void loadTexturePressed(const std::string& file);
    void loadTextureDisabled(const std::string& file);
    const std::string& normalImage() const { return normal_; }
    const std::string& pressedImage() const { return pressed_; }
    const std::string& disabledImage() const { return disabled_; }

    void setTitleText(const std::string& text);
    const std::string& titleText() const;
    // A system font name or a TrueType file in the asset tree (".ttf").
    void setTitleFont(const std::string& font);
    void setTitleFontSize(float size);
    void setTitleColor(Color3B color);
    Label* titleLabel() const { return title_; }

    void draw(Renderer& renderer, const Affine& world, float opacity) override;
    bool isPressed() const { return pressedNow_; }

protected:
    bool touchBegan(Touch& touch) override;
    void touchMoved(Touch& touch) override;
    void touchEnded(Touch& touch) override;
    void touchCancelled(Touch& touch) override;

private:
    std::string normal_, pressed_, disabled_;
    Sprite* normalSprite_ = nullptr;
    Sprite* pressedSprite_ = nullptr;
    Sprite* disabledSprite_ = nullptr;
    Label* title_ = nullptr;
    bool pressedNow_ = false;
};

}  // namespace eng
