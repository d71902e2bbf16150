// Plain and colour-filled layers.
#include "engine/scene/Layer.h"

#include "engine/render/Renderer.h"
#include "engine/scene/NodeServices.h"

namespace eng {

Layer::Layer() = default;

bool Layer::init() {
    setContentSize(NodeServices::instance().visibleSize());
    return true;
}

LayerColor::LayerColor() = default;

bool LayerColor::initWithColor(Color4B color) { return initWithColor(color, NodeServices::instance().visibleSize()); }

bool LayerColor::initWithColor(Color4B color, Size size) {
    if (!Layer::init()) return false;  // not the virtual one: a game layer's init() calls initWithColor
    setContentSize(size);
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer& renderer, const Affine& world, float opacity) {
    Size s = contentSize();
    Color3B c = color();
    renderer.drawSolid(Rect(0, 0, s.width, s.height), world,
                       {c.r, c.g, c.b, static_cast<uint8_t>(opacity * 255 + 0.5f)});
}

}  // namespace eng
