// Layers: a plain full-screen container, and one filled with a single colour.
#pragma once

#include "engine/scene/Node.h"

namespace eng {

enum class KeyCode { Back };

class Layer : public Node {
public:
    Layer();
    const char* kind() const override { return "Layer"; }
    // Sets the content size to the visible size; false only if the layer cannot be initialised.
    virtual bool init();

    // Keys reach a layer only while keyboard input is enabled on it and it is running.
    void setKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
    bool isKeyboardEnabled() const { return keyboardEnabled_; }
    virtual void onKeyReleased(KeyCode) {}

private:
    bool keyboardEnabled_ = false;
};

// Fills its content rectangle with one colour; children with negative z are drawn beneath the fill.
class LayerColor : public Layer {
public:
    LayerColor();
    const char* kind() const override { return "LayerColor"; }
    // Colour and opacity of the fill; size defaults to the visible size.
    bool initWithColor(Color4B color);
    bool initWithColor(Color4B color, Size size);
    void draw(Renderer& renderer, const Affine& world, float opacity) override;
};

}  // namespace eng
