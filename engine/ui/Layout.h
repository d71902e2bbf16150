// A layout panel: a rectangle with an optional solid background colour. It is not touch-enabled by
// default; touch-enabled, it swallows the touches that land on it and reports them like a button.
// Disabled, the widgets inside it do not react.
#pragma once

#include <cstdint>

#include "engine/ui/Widget.h"

namespace eng {

class Layout : public Widget {
public:
    enum class Background { None, Solid };

    Layout() = default;
    const char* kind() const override { return "Layout"; }

    void setBackgroundColorType(Background type) { background_ = type; }
    Background backgroundColorType() const { return background_; }
    void setBackgroundColor(Color3B color) { backgroundColor_ = color; }
    Color3B backgroundColor() const { return backgroundColor_; }
    void setBackgroundColorOpacity(uint8_t opacity) { backgroundOpacity_ = opacity; }
    uint8_t backgroundColorOpacity() const { return backgroundOpacity_; }

    void draw(Renderer& renderer, const Affine& world, float opacity) override;

private:
    Background background_ = Background::None;
    Color3B backgroundColor_{0, 0, 0};
    uint8_t backgroundOpacity_ = 255;
};

}  // namespace eng
