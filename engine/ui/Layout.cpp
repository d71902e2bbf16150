// The layout panel's background fill.
#include "engine/ui/Layout.h"

#include <cmath>

#include "engine/render/Renderer.h"

namespace eng {

void Layout::draw(Renderer& renderer, const Affine& world, float opacity) {
    if (background_ != Background::Solid) return;
    const Size size = contentSize();
    // The stored opacity is already on the 0 to 255 scale and the incoming one is a fraction, so
    // their product is the alpha: 200 at 0.5 gives 100.
    const auto alpha = static_cast<uint8_t>(std::lround(backgroundOpacity_ * opacity));
    renderer.drawSolid(Rect(0, 0, size.width, size.height), world,
                       Color4B{backgroundColor_.r, backgroundColor_.g, backgroundColor_.b, alpha});
}

}  // namespace eng
