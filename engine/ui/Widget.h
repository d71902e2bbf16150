// Base of the user-interface widgets: enabled and touch-enabled flags, and the touch-event kinds
// reported to a widget's callback.
#pragma once

#include <functional>

#include "engine/events/Touch.h"
#include "engine/scene/Node.h"

namespace eng {

enum class TouchEvent { Began, Moved, Ended, Cancelled };

class Widget : public Node {
public:
    using Callback = std::function<void(Widget* sender, TouchEvent event)>;

    Widget();
    ~Widget() override;

    // A disabled widget ignores touches, and so do the widgets inside it.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Enabled and every ancestor widget enabled.
    bool isEnabledInTree() const;
    // Whether the widget takes touches at all (its touch listener exists).
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }

    void setCallback(Callback callback) { callback_ = std::move(callback); }

protected:
    // Touch handling of the concrete widget; locations in design units (world space).
    virtual bool touchBegan(Touch& touch);
    virtual void touchMoved(Touch& touch);
    virtual void touchEnded(Touch& touch);
    virtual void touchCancelled(Touch& touch);
    bool hitTest(Vec2 world) const;
    void report(TouchEvent event);
    bool swallowsTouches_ = true;

private:
    bool enabled_ = true;
    bool touchEnabled_ = false;
    Callback callback_;
};

}  // namespace eng
