// Scroll view: offsets and bounds, jumps and timed scrolls, drags with release glide, clipping.
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"

namespace eng {
namespace {

constexpr float kDragThreshold = 16;  // units a finger travels before a drag scrolls
constexpr double kSpeedWindow = 0.1;  // seconds of drag history that make the release speed
constexpr float kMaxSpeed = 8000;     // units per second
constexpr float kDeceleration = 4;    // the glide's speed falls by e every 1/4 s
constexpr float kStopSpeed = 10;      // units per second below which the glide ends
constexpr float kBarThickness = 6;
constexpr Color4B kBarColor{160, 160, 160, 170};

float component(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
float component(Size s, int axis) { return axis == 0 ? s.width : s.height; }

}  // namespace

ScrollView::ScrollView() {
    auto* inner = new Node;
    addChild(inner);  // childHost() is still this scroll view
    inner_ = inner;
    setTouchEnabled(true);
    schedule([this](float dt) { update(dt); }, 0, "scrollView");
}

// inner_ is null only until the constructor has added the container; assigning it before that
// addChild would make the container its own host.
Node* ScrollView::childHost() { return inner_ ? inner_ : this; }

Size ScrollView::innerContainerSize() const { return inner_->contentSize(); }

void ScrollView::setContentSize(Size size) {
    // Passes the requested inner size, not the grown one. With a request of 100, a view of 300
    // grows the inner area to 300, and a later view of 200 brings it down to 200.
    if (inner_) resize(size, requestedInner_);
    else Layout::setContentSize(size);
}

void ScrollView::setInnerContainerSize(Size size) {
    requestedInner_ = size;
    resize(contentSize(), size);
}

void ScrollView::resize(Size view, Size inner) {
    // The percentages must be read before either size changes, since percentOf works from the
    // current sizes. With a view of 100 and an inner height of 300, a y offset of -100 is 50 %;
    // growing the inner height to 500 then gives an offset of -200.
    const float px = percentOf(0), py = percentOf(1);
    Layout::setContentSize(view);
    inner_->setContentSize({std::max(inner.width, view.width), std::max(inner.height, view.height)});
    setOffset(0, offsetFor(0, px));
    setOffset(1, offsetFor(1, py));
}

// ---- offsets and bounds ----
// The offset runs from view - inner to 0 (the inner area's origin at the window's origin):
// 0 % is the top (y) or the left end (x).

float ScrollView::offset(int axis) const { return component(inner_->position(), axis); }

void ScrollView::setOffset(int axis, float value) {
    // std::clamp needs its lower bound to be no greater than the upper one; resize ensures this by
    // keeping the inner area at least as large as the view.
    const float v = std::clamp(value, minOffset(axis), 0.f);
    const Vec2 p = inner_->position();
    inner_->setPosition(axis == 0 ? Vec2(v, p.y) : Vec2(p.x, v));
}

float ScrollView::minOffset(int axis) const {
    return component(contentSize(), axis) - component(inner_->contentSize(), axis);
}

float ScrollView::percentOf(int axis) const {
    const float range = -minOffset(axis);
    if (range <= 0) return 0;
    // y points up, so the top shows when the container is at its lowest. With a view of 100 and an
    // inner size of 300, a y offset of -200 is 0 % and 0 is 100 %; on x the two ends are swapped.
    const float fromStart = axis == 0 ? -offset(axis) : offset(axis) + range;
    return std::clamp(fromStart / range * 100, 0.f, 100.f);
}

// The inverse of percentOf: with a range of 200, 25 % gives -50 on x and 50 - 200 = -150 on y.
float ScrollView::offsetFor(int axis, float percent) const {
    const float range = -minOffset(axis);
    const float along = range * std::clamp(percent, 0.f, 100.f) / 100;
    return axis == 0 ? -along : along - range;
}

float ScrollView::scrollPercent() const { return percentOf(axis()); }

// ---- jumps and timed scrolls ----

void ScrollView::stopMoving() {
    // The drag state is left alone, so a finger still held down goes on scrolling from wherever a
    // jump put the content.
    timed_.active = false;
    velocity_ = 0;
}

void ScrollView::jumpTo(int axis, float percent) {
    stopMoving();
    setOffset(axis, offsetFor(axis, percent));
}

void ScrollView::scrollTo(int axis, float percent, float duration, bool decelerating) {
    stopMoving();
    // update divides by the duration, so zero or less becomes a jump.
    if (duration <= 0) {
        jumpTo(axis, percent);
        return;
    }
    timed_ = Timed{true, axis, offset(axis), offsetFor(axis, percent), duration, 0, decelerating};
}

void ScrollView::jumpToPercentVertical(float percent) { jumpTo(1, percent); }
void ScrollView::jumpToPercentHorizontal(float percent) { jumpTo(0, percent); }

void ScrollView::scrollToPercentVertical(float percent, float duration, bool decelerating) {
    scrollTo(1, percent, duration, decelerating);
}

void ScrollView::scrollToPercentHorizontal(float percent, float duration, bool decelerating) {
    scrollTo(0, percent, duration, decelerating);
}

void ScrollView::update(float dt) {
    if (timed_.active) {
        timed_.elapsed += dt;
        double t = std::min(timed_.elapsed / timed_.duration, 1.0);
        // Summed frame times can fall a hair short of the duration; the tolerance avoids an extra
        // frame, and t = 1 lands on the target.
        if (timed_.elapsed >= timed_.duration - 1e-6) {
            t = 1;
            timed_.active = false;
        }
        // Easing out covers most of the way early: at half the time, 1 - 0.5 * 0.5 puts the
        // content 75 % along.
        const double eased = timed_.decelerating ? 1 - (1 - t) * (1 - t) : t;
        setOffset(timed_.axis, float(timed_.from + (timed_.to - timed_.from) * eased));
    }
    if (velocity_ != 0 && dragId_ < 0) {
        const int a = axis();
        setOffset(a, offset(a) + velocity_ * dt);
        // The exponential makes the slowdown independent of the frame rate: after 0.25 s a speed
        // of 1000 is about 368, however many frames that took.
        velocity_ *= std::exp(-kDeceleration * dt);
        // At a bound, or slow enough: the glide is over.
        const bool blocked = offset(a) == minOffset(a) || offset(a) == 0;
        // Exact comparison with the bounds works because setOffset clamps to those same values.
        if (blocked || std::fabs(velocity_) < kStopSpeed) velocity_ = 0;
    }
}

// ---- drags ----

void ScrollView::touchBegan(Touch& touch) {
    beginDrag(touch);
    Layout::touchBegan(touch);
}

void ScrollView::touchMoved(Touch& touch) {
    dragTo(touch);
    Layout::touchMoved(touch);
}

void ScrollView::touchEnded(Touch& touch) {
    endDrag(touch, false);
    Layout::touchEnded(touch);
}

void ScrollView::touchCancelled(Touch& touch) {
    endDrag(touch, true);
    Layout::touchCancelled(touch);
}

bool ScrollView::childTouchBegan(Touch& touch) {
    // Read before beginDrag, which zeroes the velocity. Only a glide counts: a timed scroll is
    // stopped too, but the result is then false.
    const bool gliding = velocity_ != 0;
    beginDrag(touch);
    return gliding;
}

// A new finger takes the drag over: a drag whose finger went unheard (its widget left) never blocks.
void ScrollView::beginDrag(Touch& touch) {
    stopMoving();
    dragId_ = touch.id;
    scrolling_ = false;
    // Measured in the scroll view's own space, not the container's, so the content moving under
    // the finger does not disturb the distances.
    dragStart_ = component(toLocal(touch.location), axis());
    lastLocation_ = dragStart_;
    samples_.clear();
    sample();
}

bool ScrollView::dragTo(Touch& touch) {
    if (touch.id != dragId_) return false;
    const float location = component(toLocal(touch.location), axis());
    if (!scrolling_) {
        if (std::fabs(location - dragStart_) <= kDragThreshold) return false;
        scrolling_ = true;
        // Restarting from here keeps the content from leaping by the threshold distance. For a
        // drag begun at 100, a move to 110 does nothing, 120 starts the scroll without moving, and
        // 125 moves the content by 5.
        lastLocation_ = location;
    }
    const int a = axis();
    setOffset(a, offset(a) + location - lastLocation_);
    // Updated even when setOffset hit a bound, so reversing the finger moves the content at once.
    lastLocation_ = location;
    sample();
    return true;
}

void ScrollView::sample() {
    const double now = Director::instance().time();
    // Old samples are trimmed from the front, but two are always kept, so slow frames still leave
    // a pair to measure between.
    samples_.push_back({now, offset(axis())});
    while (samples_.size() > 2 && samples_.front().time < now - kSpeedWindow) samples_.pop_front();
}

void ScrollView::endDrag(Touch& touch, bool cancelled) {
    if (touch.id != dragId_) return;
    dragId_ = -1;
    velocity_ = 0;
    if (scrolling_ && !cancelled) {
        // The sample at release counts the time the finger rested before lifting. After a
        // one-second rest the remaining span exceeds the limit below and there is no glide.
        sample();
        const Sample& first = samples_.front();
        const Sample& last = samples_.back();
        const double span = last.time - first.time;
        // A zero span would divide by zero, and one over 0.2 s is too old to be a swipe. An offset
        // change of 50 over 0.1 s gives 500 units per second.
        if (span > 0 && span <= 2 * kSpeedWindow) {
            velocity_ = std::clamp(float((last.offset - first.offset) / span), -kMaxSpeed, kMaxSpeed);
        }
    }
    scrolling_ = false;
    samples_.clear();
}

// ---- drawing ----

void ScrollView::visit(Renderer& renderer, const Affine& parentWorld, float parentOpacity) {
    if (!isVisible()) return;
    const Affine world = parentWorld * localTransform();
    const Size size = contentSize();
    // The clip must surround both the children and the bar, and every push needs the popClip
    // below; the early return for an invisible view therefore comes first.
    renderer.pushClip(world.apply(Rect(0, 0, size.width, size.height)));
    Layout::visit(renderer, parentWorld, parentOpacity);
    // Drawn after the children so that it lies on top of them.
    if (scrollBar_) drawScrollBar(renderer, world, parentOpacity * opacity() / 255.f);
    renderer.popClip();
}

void ScrollView::drawScrollBar(Renderer& renderer, const Affine& world, float opacity) const {
    const int a = axis();
    const float view = component(contentSize(), a), inner = component(inner_->contentSize(), a);
    // Nothing to scroll means no bar; this also keeps the division below from a zero inner size.
    if (inner <= view || view <= 0) return;
    // The bar takes the same share of the view as the view takes of the inner area: a view of 100
    // on 400 gives a length of 25, and at 50 % it starts 37.5 from the start edge.
    const float length = view * view / inner;
    // Distance of the bar from the window's start edge (the top, or the left).
    const float along = (view - length) * percentOf(a) / 100;
    const Size size = contentSize();
    // `along` counts down from the top while y points up, so the vertical bar's lower edge is the
    // height minus both `along` and the length.
    const Rect bar = a == 1 ? Rect(size.width - kBarThickness, size.height - along - length, kBarThickness, length)
                            : Rect(along, 0, length, kBarThickness);
    Color4B color = kBarColor;
    color.a = static_cast<uint8_t>(std::lround(color.a * opacity));
    renderer.drawSolid(bar, world, color);
}

}  // namespace eng
