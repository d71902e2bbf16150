// A scroll view: a clipped window (its content size) onto an inner container (inner size).
// Following swipes (touch-enabled), a drag scrolls it with inertia within its bounds and cancels the
// press of the button under the finger. Children added to it go into the inner container.
#pragma once

#include "engine/ui/Layout.h"

namespace eng {

class ScrollView : public Layout {
public:
    enum class Direction { Vertical, Horizontal };

    ScrollView();
    const char* kind() const override { return "ScrollView"; }

    void setDirection(Direction direction) { direction_ = direction; }
    Direction direction() const { return direction_; }
    void setInnerContainerSize(Size size);
    Size innerContainerSize() const;
    Node* innerContainer() const { return inner_; }
    void setScrollBarEnabled(bool enabled) { scrollBar_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBar_; }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }

    // 0 % shows the top (vertical) or the left end (horizontal) of the inner container.
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    // Over `duration` seconds; `decelerating` eases out.
    void scrollToPercentVertical(float percent, float duration, bool decelerating);
    void scrollToPercentHorizontal(float percent, float duration, bool decelerating);
    void jumpToTop() { jumpToPercentVertical(0); }
    // The current scroll position, 0..100 along the direction.
    float scrollPercent() const;

    // Children go into the inner container.
    Node* addChild(Node* child) { return inner_->addChild(child); }
    Node* addChild(Node* child, int localZ) { return inner_->addChild(child, localZ); }
    Node* addChild(Node* child, int localZ, int tag) { return inner_->addChild(child, localZ, tag); }

    void visit(Renderer& renderer, const Affine& parentWorld, float parentOpacity) override;

private:
    Node* inner_;
    Direction direction_ = Direction::Vertical;
    bool scrollBar_ = true;
    bool bounce_ = false;
};

}  // namespace eng
