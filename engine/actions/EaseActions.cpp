// Easing wrappers: each bends the progress of the action it holds.
#include <cmath>
#include <numbers>

#include "engine/actions/Actions.h"

namespace eng {

Ease::Ease(FiniteAction* inner) : FiniteAction(inner ? inner->duration() : 0), inner_(inner) {}

Ease::~Ease() { delete inner_; }

void Ease::start(Node* target) {
    FiniteAction::start(target);
    if (inner_) inner_->start(target);
}

void Ease::update(float t) {
    if (inner_) inner_->update(curve(t));
}

void Ease::stop() {
    if (inner_) inner_->stop();
    FiniteAction::stop();
}

namespace {
FiniteAction* cloneOf(const FiniteAction* a) { return a ? a->clone() : nullptr; }
}  // namespace

float EaseSineInOut::curve(float t) const { return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1); }
EaseSineInOut* EaseSineInOut::clone() const { return new EaseSineInOut(cloneOf(inner_)); }
EaseSineInOut* EaseSineInOut::reverse() const {
    FiniteAction* r = inner_ ? inner_->reverse() : nullptr;
    return r ? new EaseSineInOut(r) : nullptr;
}

EaseIn::EaseIn(FiniteAction* inner, float rate) : Ease(inner), rate_(rate) {}
float EaseIn::curve(float t) const { return std::pow(t, rate_); }
EaseIn* EaseIn::clone() const { return new EaseIn(cloneOf(inner_), rate_); }

float EaseBackIn::curve(float t) const {
    constexpr float overshoot = 1.70158f;
    return t * t * ((overshoot + 1) * t - overshoot);
}
EaseBackIn* EaseBackIn::clone() const { return new EaseBackIn(cloneOf(inner_)); }

float EaseBounceOut::curve(float t) const {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
EaseBounceOut* EaseBounceOut::clone() const { return new EaseBounceOut(cloneOf(inner_)); }

}  // namespace eng
