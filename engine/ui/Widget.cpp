// Touch following and drag hand-over shared by every widget.
#include "engine/ui/Widget.h"

#include "engine/director/Director.h"

namespace eng {

// Follows one touch from press to release and decides at each step whether this widget or an
// enclosing interceptor handles it. setTouchEnabled() binds the dispatcher's four callbacks to
// listenerBegan(), listenerMoved() and listenerEnded(), which pass the touch on to the virtual
// touch handlers and, through report(), to the callback. The followed id, the interceptor and the
// taken-over flag form one state: listenerBegan() fills it and release() resets it as a whole.
Widget::Widget() = default;

bool Widget::isEnabledInTree() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (auto* w = dynamic_cast<const Widget*>(n); w && !w->enabled_) return false;
    }
    return true;
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == isTouchEnabled()) return;
    TouchDispatcher& touches = Director::instance().touches();
    if (!enabled) {
        touches.remove(listener_);
        // listener_ doubles as the touch-enabled flag, so it must become null once the dispatcher
        // has dropped the listener.
        listener_ = nullptr;
        touchId_ = -1;
        interceptor_ = nullptr;
        takenOver_ = false;
        ignored_.clear();
        return;
    }
    TouchListener listener;
    listener.swallow = true;
    listener.onBegan = [this](Touch& t) { return listenerBegan(t); };
    listener.onMoved = [this](Touch& t) { listenerMoved(t); };
    listener.onEnded = [this](Touch& t) { listenerEnded(t, false); };
    listener.onCancelled = [this](Touch& t) { listenerEnded(t, true); };
    listener_ = touches.add(std::move(listener), this);
}

bool Widget::hitTest(Vec2 world) const {
    const Size size = contentSize();
    if (!Rect(0, 0, size.width, size.height).containsPoint(toLocal(world))) return false;
    for (const Node* n = parent(); n; n = n->parent()) {
        auto* w = dynamic_cast<const Widget*>(n);
        // Plain nodes and widgets that do not clip set no limit; a clipping one tests the same
        // world point in its own coordinates.
        if (!w || !w->clipsChildren()) continue;
        const Size window = w->contentSize();
        if (!Rect(0, 0, window.width, window.height).containsPoint(w->toLocal(world))) return false;
    }
    return true;
}

void Widget::onExit() {
    release();
    ignored_.clear();
    Node::onExit();
}

void Widget::touchBegan(Touch&) { report(TouchEvent::Began); }

void Widget::touchMoved(Touch&) { report(TouchEvent::Moved); }

void Widget::touchEnded(Touch& touch) { report(hitTest(touch.location) ? TouchEvent::Ended : TouchEvent::Cancelled); }

void Widget::touchCancelled(Touch&) { report(TouchEvent::Cancelled); }

void Widget::report(TouchEvent event) {
    // A copy: the callback may replace itself.
    if (Callback callback = callback_) callback(this, event);
}

bool Widget::canTakeTouches() const { return isTouchEnabled() && isEnabledInTree() && isVisibleInTree(); }

Widget* Widget::findInterceptor() const {
    for (Node* n = parent(); n; n = n->parent()) {
        auto* w = dynamic_cast<Widget*>(n);
        if (w && w->interceptsChildTouches() && w->canTakeTouches()) return w;
    }
    return nullptr;
}

bool Widget::interceptorValid() const {
    // Compares addresses without dereferencing interceptor_, so a pointer to an ancestor that is
    // gone does no harm here. A null interceptor_ gives false.
    for (const Node* n = parent(); n; n = n->parent()) {
        if (n == interceptor_) return true;
    }
    return false;
}

bool Widget::listenerBegan(Touch& touch) {
    if (!canTakeTouches() || !hitTest(touch.location)) return false;
    if (touchId_ >= 0) {
        // With finger 0 followed, finger 1 is noted here and claimed by the true below, but
        // reaches no handler.
        ignored_.insert(touch.id);
        return true;
    }
    touchId_ = touch.id;
    interceptor_ = findInterceptor();
    takenOver_ = interceptor_ && interceptor_->childTouchBegan(touch);
    if (!takenOver_) touchBegan(touch);
    return true;
}

void Widget::listenerMoved(Touch& touch) {
    if (touch.id != touchId_) return;
    if (interceptor_ && !interceptorValid()) interceptor_ = nullptr;
    if (takenOver_) {
        if (interceptor_) interceptor_->childTouchMoved(touch);
        return;
    }
    // The interceptor sees the move before the widget does; its true answer turns this same move
    // into a cancel.
    if (interceptor_ && interceptor_->childTouchMoved(touch)) {
        takenOver_ = true;
        touchCancelled(touch);
        return;
    }
    if (!canTakeTouches()) {
        // The interceptor is told first, because release() clears the pointer.
        if (interceptor_) interceptor_->childTouchCancelled(touch);
        release();
        touchCancelled(touch);
        return;
    }
    touchMoved(touch);
}

void Widget::listenerEnded(Touch& touch, bool cancelled) {
    if (ignored_.erase(touch.id) || touch.id != touchId_) return;
    // Copied to locals because release() clears the members; releasing before the handlers run
    // leaves the widget free for a new touch.
    Widget* interceptor = interceptorValid() ? interceptor_ : nullptr;
    const bool takenOver = takenOver_;
    release();
    if (interceptor) {
        if (cancelled) interceptor->childTouchCancelled(touch);
        else interceptor->childTouchEnded(touch);
    }
    // The inner widget has either had its touchCancelled() already or never got a touchBegan().
    if (takenOver) return;
    if (cancelled || !canTakeTouches()) touchCancelled(touch);
    else touchEnded(touch);
}

void Widget::release() {
    touchId_ = -1;
    interceptor_ = nullptr;
    takenOver_ = false;
}

}  // namespace eng
