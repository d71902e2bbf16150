// The simple actions: movement, rotation, scale, fades, delay, place, call-back, frame animation.
#include <algorithm>
#include <cmath>

#include "engine/actions/Actions.h"

namespace eng {

// ---- movement ----

MoveTo::MoveTo(double duration, Vec2 to) : FiniteAction(duration), to_(to) {}
void MoveTo::start(Node* target) {
    FiniteAction::start(target);
    from_ = target->position();
}
void MoveTo::update(float t) { target_->setPosition(from_ + (to_ - from_) * t); }
MoveTo* MoveTo::clone() const { return new MoveTo(duration(), to_); }

MoveBy::MoveBy(double duration, Vec2 delta) : FiniteAction(duration), delta_(delta) {}
void MoveBy::start(Node* target) {
    FiniteAction::start(target);
    start_ = previous_ = target->position();
}
// Moves made meanwhile by others (another action, the game) are kept: only the own delta is applied.
void MoveBy::update(float t) {
    start_ = start_ + (target_->position() - previous_);
    previous_ = start_ + delta_ * t;
    target_->setPosition(previous_);
}
MoveBy* MoveBy::clone() const { return new MoveBy(duration(), delta_); }
MoveBy* MoveBy::reverse() const { return new MoveBy(duration(), -delta_); }

// ---- rotation ----

RotateTo::RotateTo(double duration, float degrees) : FiniteAction(duration), to_(degrees) {}
void RotateTo::start(Node* target) {
    FiniteAction::start(target);
    from_ = target->rotation();
    delta_ = std::fmod(to_ - from_, 360.0f);
    if (delta_ > 180) delta_ -= 360;
    if (delta_ <= -180) delta_ += 360;
}
void RotateTo::update(float t) { target_->setRotation(t >= 1 ? to_ : from_ + delta_ * t); }
RotateTo* RotateTo::clone() const { return new RotateTo(duration(), to_); }

RotateBy::RotateBy(double duration, float degrees) : FiniteAction(duration), by_(degrees) {}
void RotateBy::start(Node* target) {
    FiniteAction::start(target);
    start_ = target->rotation();
}
void RotateBy::update(float t) { target_->setRotation(start_ + by_ * t); }
RotateBy* RotateBy::clone() const { return new RotateBy(duration(), by_); }
RotateBy* RotateBy::reverse() const { return new RotateBy(duration(), -by_); }

// ---- scale ----

ScaleTo::ScaleTo(double duration, float scale) : ScaleTo(duration, scale, scale) {}
ScaleTo::ScaleTo(double duration, float scaleX, float scaleY) : FiniteAction(duration), toX_(scaleX), toY_(scaleY) {}
void ScaleTo::start(Node* target) {
    FiniteAction::start(target);
    fromX_ = target->scaleX();
    fromY_ = target->scaleY();
}
void ScaleTo::update(float t) { target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t); }
ScaleTo* ScaleTo::clone() const { return new ScaleTo(duration(), toX_, toY_); }

// ---- fades ----

FadeTo::FadeTo(double duration, uint8_t opacity) : FiniteAction(duration), to_(opacity) {}
void FadeTo::start(Node* target) {
    FiniteAction::start(target);
    from_ = target->opacity();
}
void FadeTo::update(float t) {
    float value = from_ + (to_ - from_) * t;
    target_->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)));
}
FadeTo* FadeTo::clone() const { return new FadeTo(duration(), to_); }

FadeIn* FadeIn::clone() const { return new FadeIn(duration()); }
FiniteAction* FadeIn::reverse() const { return new FadeOut(duration()); }
FadeOut* FadeOut::clone() const { return new FadeOut(duration()); }
FiniteAction* FadeOut::reverse() const { return new FadeIn(duration()); }

// ---- timing ----

Delay* Delay::clone() const { return new Delay(duration()); }
Delay* Delay::reverse() const { return new Delay(duration()); }

Place::Place(Vec2 position) : FiniteAction(0), position_(position) {}
void Place::update(float) { target_->setPosition(position_); }
Place* Place::clone() const { return new Place(position_); }

Call::Call(std::function<void()> fn) : FiniteAction(0), fn_(std::move(fn)) {}
void Call::start(Node* target) {
    FiniteAction::start(target);
    called_ = false;
}
void Call::update(float) {
    if (called_) return;
    called_ = true;
    if (fn_) fn_();
}
Call* Call::clone() const { return new Call(fn_); }

// ---- frame animation ----

Animate::Animate(Animation animation)
    : FiniteAction(animation.frames.size() * animation.delayPerFrame * animation.loops),
      animation_(std::move(animation)) {}
void Animate::start(Node* target) {
    FiniteAction::start(target);
    shown_ = -1;
}
void Animate::update(float t) {
    int count = static_cast<int>(animation_.frames.size());
    int total = count * static_cast<int>(animation_.loops);
    if (total == 0) return;
    int index = std::clamp(static_cast<int>(t * total), 0, total - 1) % count;
    if (index == shown_) return;
    shown_ = index;
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setFrame(animation_.frames[index]);
}
Animate* Animate::clone() const { return new Animate(animation_); }

}  // namespace eng
