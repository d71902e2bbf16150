// A scroll view: a clipped window (its content size) onto an inner container (the inner size).
//
// Children: the inner container is the scroll view's only child of its own. Every addChild on the
// scroll view, also through a Node pointer, puts the child into the inner container, whose origin
// is the bottom-left corner of the inner area. Lookups and removal of content go through
// innerContainer().
//
// Touch-enabled (the default), it follows swipes along its direction: a drag of more than a few
// units scrolls the content with the finger, also when the touch began on a widget inside it (that
// widget's press is cancelled); on release the content glides on and decelerates. It never leaves
// its bounds. A touch that stops a glide only stops it: the widget under it is not pressed. With
// touch disabled it moves only by the percent jumps and timed scrolls below.
#pragma once

#include <deque>

#include "engine/ui/Layout.h"

namespace eng {

class ScrollView : public Layout {
public:
    enum class Direction { Vertical, Horizontal };

    ScrollView();
    const char* kind() const override { return "ScrollView"; }

    void setDirection(Direction direction) { direction_ = direction; }
    Direction direction() const { return direction_; }
    // The view size is the content size. The inner area is never smaller than the view: a smaller
    // request grows to the view's size on that axis. Both setters keep the scroll percentages.
    void setContentSize(Size size) override;
    void setInnerContainerSize(Size size);
    Size innerContainerSize() const;
    Node* innerContainer() const { return inner_; }
    // A thin bar along the far edge showing where the window is (on by default).
    void setScrollBarEnabled(bool enabled) { scrollBar_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBar_; }

    // 0 % shows the top (vertical) or the left end (horizontal) of the inner area, 100 % the bottom
    // or the right end. Percentages are clamped to 0..100. A jump or a new timed scroll ends any
    // scrolling in progress.
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    // Reaches the percentage exactly `duration` seconds later; `decelerating` eases out.
    void scrollToPercentVertical(float percent, float duration, bool decelerating);
    void scrollToPercentHorizontal(float percent, float duration, bool decelerating);
    void jumpToTop() { jumpToPercentVertical(0); }
    // The current scroll position along the direction, 0..100 (0 when the inner area fits the view).
    float scrollPercent() const;
    // Whether the content moves on its own (a timed scroll or the glide after a swipe).
    bool isAutoScrolling() const { return timed_.active || velocity_ != 0; }

    void visit(Renderer& renderer, const Affine& parentWorld, float parentOpacity) override;

protected:
    Node* childHost() override;
    void touchBegan(Touch& touch) override;
    void touchMoved(Touch& touch) override;
    void touchEnded(Touch& touch) override;
    void touchCancelled(Touch& touch) override;
    bool interceptsChildTouches() const override { return true; }
    bool childTouchBegan(Touch& touch) override;
    bool childTouchMoved(Touch& touch) override { return dragTo(touch); }
    void childTouchEnded(Touch& touch) override { endDrag(touch, false); }
    void childTouchCancelled(Touch& touch) override { endDrag(touch, true); }
    bool clipsChildren() const override { return true; }

private:
    // Axis 0 is x, 1 is y. The offset along an axis is the inner container's position on it.
    int axis() const { return direction_ == Direction::Vertical ? 1 : 0; }
    float offset(int axis) const;
    void setOffset(int axis, float value);
    float minOffset(int axis) const;  // the largest offset is 0
    float percentOf(int axis) const;
    float offsetFor(int axis, float percent) const;
    void resize(Size view, Size inner);
    void jumpTo(int axis, float percent);
    void scrollTo(int axis, float percent, float duration, bool decelerating);
    void stopMoving();

    void beginDrag(Touch& touch);
    bool dragTo(Touch& touch);  // true once the drag scrolls
    void endDrag(Touch& touch, bool cancelled);
    void sample();  // records the offset for the release speed
    void update(float dt);
    void drawScrollBar(Renderer& renderer, const Affine& world, float opacity) const;

    Node* inner_ = nullptr;
    Size requestedInner_;
    Direction direction_ = Direction::Vertical;
    bool scrollBar_ = true;

    struct Timed {
        bool active = false;
        int axis = 0;
        float from = 0, to = 0;
        double duration = 0, elapsed = 0;
        bool decelerating = false;
    } timed_;

    int dragId_ = -1;         // the touch being followed, -1 when none
    bool scrolling_ = false;  // the drag has passed the threshold
    float dragStart_ = 0;     // touch location along the axis where the drag began
    float lastLocation_ = 0;
    struct Sample {
        double time;
        float offset;
    };
    std::deque<Sample> samples_;
    float velocity_ = 0;  // units per second along the axis, after a release
};

}  // namespace eng
