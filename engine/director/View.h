// The view: the screen in pixels and the design resolution laid over it.
#pragma once

#include <string>

#include "engine/base/Types.h"

namespace eng {

enum class ResolutionPolicy { ShowAll, ExactFit };

// Bits of the drawing surface asked for at start-up.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class View {
public:
    // Made with the platform's frame size.
    explicit View(std::string name);
    View(std::string name, Size frameSize);

    static void setSurfaceAttributes(const SurfaceAttributes& attributes);
    static SurfaceAttributes surfaceAttributes();

    const std::string& name() const { return name_; }
    Size frameSize() const { return frameSize_; }
    void setFrameSize(Size size);

    void setDesignResolution(float width, float height, ResolutionPolicy policy);
    Size designSize() const { return designSize_; }
    ResolutionPolicy policy() const { return policy_; }
    // Under both policies the visible area is the whole design area.
    Size visibleSize() const { return designSize_; }
    Vec2 visibleOrigin() const { return {0, 0}; }

    // Design units (origin bottom-left) <-> frame pixels (origin top-left).
    Vec2 designToFrame(Vec2 design) const;
    Vec2 frameToDesign(Vec2 pixel) const;
    Affine designToFrameTransform() const;
    // The part of the frame the design area covers, in pixels (show-all leaves borders).
    Rect viewport() const;

private:
    void update();

    std::string name_;
    Size frameSize_;
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
    float scaleX_ = 1, scaleY_ = 1;
    Vec2 offset_;
};

}  // namespace eng
