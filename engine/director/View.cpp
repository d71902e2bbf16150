// The design resolution laid over the frame: show-all (uniform scale, centred) or exact-fit.
#include "engine/director/View.h"

#include <algorithm>

#include "engine/platform/Platform.h"

namespace eng {
namespace {
// Maps between design units, with y upwards, and frame pixels, with y downwards. Each change of
// frame size, design size or policy runs update, which derives the scale and the border offset
// that the conversions read. The surface attributes are shared by all views.
SurfaceAttributes& attributes() {
    static SurfaceAttributes a;
    return a;
}
}  // namespace

void View::setSurfaceAttributes(const SurfaceAttributes& a) { attributes() = a; }
SurfaceAttributes View::surfaceAttributes() { return attributes(); }

View::View(std::string name) : View(std::move(name), platform().frameSize) {}

View::View(std::string name, Size frameSize) : name_(std::move(name)), frameSize_(frameSize), designSize_(frameSize) {
    update();
}

void View::setFrameSize(Size size) {
    frameSize_ = size;
    update();
}

void View::setDesignResolution(float width, float height, ResolutionPolicy policy) {
    designSize_ = Size(width, height);
    policy_ = policy;
    update();
}

// Show-all example: a design of 480x320 on a frame of 1136x640 gives scales 2.37 and 2; the
// smaller, 2, is used for both, leaving (1136 - 960) / 2 = 88 pixels on the left and right.
void View::update() {
    if (designSize_.width <= 0 || designSize_.height <= 0) {
        scaleX_ = scaleY_ = 1;
        offset_ = {};
        return;
    }
    scaleX_ = frameSize_.width / designSize_.width;
    scaleY_ = frameSize_.height / designSize_.height;
    if (policy_ == ResolutionPolicy::ShowAll) scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
    offset_ = {(frameSize_.width - designSize_.width * scaleX_) / 2,
               (frameSize_.height - designSize_.height * scaleY_) / 2};
}

Vec2 View::designToFrame(Vec2 d) const { return designToFrameTransform().apply(d); }

// Undoes designToFrameTransform by hand, so a change to one must be matched in the other.
Vec2 View::frameToDesign(Vec2 p) const {
    return {(p.x - offset_.x) / scaleX_, (frameSize_.height - p.y - offset_.y) / scaleY_};
}

Affine View::designToFrameTransform() const {
    return {scaleX_, 0, 0, -scaleY_, offset_.x, frameSize_.height - offset_.y};
}

Rect View::viewport() const {
    return {offset_.x, offset_.y, designSize_.width * scaleX_, designSize_.height * scaleY_};
}

}  // namespace eng
