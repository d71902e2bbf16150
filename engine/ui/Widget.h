// Base of the user-interface widgets: enabled and touch-enabled flags, the touch-event kinds reported
// to a widget's callback, and the hand-over of a drag to an enclosing scroll view.
//
// A touch-enabled widget binds one swallowing listener for itself to the director's touch dispatcher
// (scene-graph priority). It claims a touch that begins inside it while it is touch-enabled, it and
// all its ancestors are visible, it and its widget ancestors are enabled, and the point lies inside
// every clipping ancestor (a scroll view's window). It follows one touch at a time; further fingers
// landing on it are swallowed and ignored. If it stops being visible or enabled during the touch, it
// reports Cancelled and lets the touch go.
#pragma once

#include <functional>
#include <set>

#include "engine/events/Touch.h"
#include "engine/scene/Node.h"

namespace eng {

struct TouchListener;

enum class TouchEvent { Began, Moved, Ended, Cancelled };

class Widget : public Node {
public:
    using Callback = std::function<void(Widget* sender, TouchEvent event)>;

    Widget();

    // A disabled widget ignores touches, and so do the widgets inside it.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // Enabled and every ancestor widget enabled.
    bool isEnabledInTree() const;
    // Whether the widget takes touches at all (its touch listener exists).
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return listener_ != nullptr; }

    // Began on a claimed touch; Moved on each move; Ended when released inside the widget;
    // Cancelled when released outside, cancelled by the system or taken over by a scroll view.
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    // Whether a world-space point lies on the widget: inside its content rectangle and inside the
    // window of every clipping ancestor.
    bool hitTest(Vec2 world) const;

    // Leaving the running scene drops the touch being followed.
    void onExit() override;

protected:
    // The widget's own handling of the touch it follows (one that landed on it); the defaults
    // report the event kinds.
    virtual void touchBegan(Touch& touch);
    virtual void touchMoved(Touch& touch);
    virtual void touchEnded(Touch& touch);
    virtual void touchCancelled(Touch& touch);
    void report(TouchEvent event);

    // Drag hand-over. A widget that intercepts (a scroll view following swipes) hears of every touch
    // that lands on a widget inside it. When childTouchBegan answers true, the touch is the
    // interceptor's from the start and the inner widget reports nothing. When childTouchMoved
    // answers true, the drag is the interceptor's from then on: the inner widget is sent
    // touchCancelled and the rest of the touch goes to the interceptor alone.
    virtual bool interceptsChildTouches() const { return false; }
    virtual bool childTouchBegan(Touch&) { return false; }
    virtual bool childTouchMoved(Touch&) { return false; }
    virtual void childTouchEnded(Touch&) {}
    virtual void childTouchCancelled(Touch&) {}
    // Whether the widget clips what is inside it (hit tests of inner widgets respect its window).
    virtual bool clipsChildren() const { return false; }

private:
    bool listenerBegan(Touch& touch);
    void listenerMoved(Touch& touch);
    void listenerEnded(Touch& touch, bool cancelled);
    bool canTakeTouches() const;
    Widget* findInterceptor() const;
    bool interceptorValid() const;
    void release();

    bool enabled_ = true;
    TouchListener* listener_ = nullptr;  // owned by the dispatcher
    Callback callback_;
    int touchId_ = -1;               // the touch followed, -1 when none
    Widget* interceptor_ = nullptr;  // an ancestor that heard of the touch
    bool takenOver_ = false;         // the interceptor owns the rest of the touch
    std::set<int> ignored_;          // further fingers swallowed while one is followed
};

}  // namespace eng
