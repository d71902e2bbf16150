// Timing of finite actions: elapsed time in double precision, done within the engine's tolerance.
#include "engine/actions/Action.h"

#include "engine/base/Time.h"

namespace eng {

FiniteAction::FiniteAction(double duration) : duration_(duration > 0 ? duration : 0) {}

void FiniteAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
    finished_ = false;
}

void FiniteAction::step(double dt) {
    elapsed_ += dt;
    if (elapsed_ + kTimeTolerance >= duration_) {
        finished_ = true;
        update(1);
    } else {
        update(static_cast<float>(elapsed_ / duration_));
    }
}

void FiniteAction::finish(double leftover) {
    elapsed_ = duration_ + (leftover > 0 ? leftover : 0);
    finished_ = true;
}

}  // namespace eng
