// Sequence, spawn and repeats. Each steps its parts itself so that the time a finished part leaves
// over in a tick goes on to the next part in the same tick.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/actions/Actions.h"
#include "engine/base/Time.h"

namespace eng {

namespace {
double totalDuration(const std::vector<FiniteAction*>& actions) {
    double sum = 0;
    for (const FiniteAction* a : actions) sum += a->duration();
    return sum;
}
double longestDuration(const std::vector<FiniteAction*>& actions) {
    double longest = 0;
    for (const FiniteAction* a : actions) longest = std::max(longest, a->duration());
    return longest;
}
std::vector<FiniteAction*> withoutNulls(std::vector<FiniteAction*> actions) {
    std::erase(actions, nullptr);
    return actions;
}
std::vector<FiniteAction*> cloneAll(const std::vector<FiniteAction*>& actions) {
    std::vector<FiniteAction*> out;
    for (const FiniteAction* a : actions) out.push_back(a->clone());
    return out;
}
void deleteAll(std::vector<FiniteAction*>& actions) {
    for (FiniteAction* a : actions) delete a;
    actions.clear();
}
}  // namespace

// ---- Sequence ----

Sequence::Sequence(std::initializer_list<FiniteAction*> actions) : Sequence(std::vector<FiniteAction*>(actions)) {}

Sequence::Sequence(std::vector<FiniteAction*> actions)
    : FiniteAction(totalDuration(withoutNulls(actions))), actions_(withoutNulls(std::move(actions))) {
    double end = 0;
    for (const FiniteAction* a : actions_) ends_.push_back(end += a->duration());
}

Sequence::~Sequence() { deleteAll(actions_); }

void Sequence::start(Node* target) {
    FiniteAction::start(target);
    current_ = -1;
}

void Sequence::step(double dt) {
    elapsed_ += dt;
    int count = static_cast<int>(actions_.size());
    if (count == 0) return finish(dt);
    if (current_ < 0) actions_[current_ = 0]->start(target_);
    double left = dt;
    for (;;) {
        FiniteAction* a = actions_[current_];
        a->step(left);
        if (!target_) return;  // stopped by a call-back inside
        if (!a->isDone()) return;
        left = a->overshoot();
        a->stop();
        if (++current_ == count) return finish(left);
        actions_[current_]->start(target_);
    }
}

// Seeks to progress t (used when the sequence is eased): parts before it are completed in order.
void Sequence::update(float t) {
    int count = static_cast<int>(actions_.size());
    if (count == 0 || current_ >= count) return;
    if (current_ < 0) actions_[current_ = 0]->start(target_);
    double at = t * duration();
    while (current_ < count - 1 && at + kTimeTolerance >= ends_[current_]) {
        actions_[current_]->update(1);
        actions_[current_]->stop();
        actions_[++current_]->start(target_);
    }
    FiniteAction* a = actions_[current_];
    double begin = ends_[current_] - a->duration();
    a->update(a->duration() > 0 ? static_cast<float>(std::min(1.0, (at - begin) / a->duration())) : 1.0f);
}

void Sequence::stop() {
    if (current_ >= 0 && current_ < static_cast<int>(actions_.size())) actions_[current_]->stop();
    FiniteAction::stop();
}

Sequence* Sequence::clone() const { return new Sequence(cloneAll(actions_)); }

Sequence* Sequence::reverse() const {
    std::vector<FiniteAction*> reversed;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteAction* r = (*it)->reverse();
        if (!r) {
            deleteAll(reversed);
            return nullptr;
        }
        reversed.push_back(r);
    }
    return new Sequence(std::move(reversed));
}

// ---- Spawn ----

Spawn::Spawn(std::initializer_list<FiniteAction*> actions) : Spawn(std::vector<FiniteAction*>(actions)) {}

Spawn::Spawn(std::vector<FiniteAction*> actions)
    : FiniteAction(longestDuration(withoutNulls(actions))), actions_(withoutNulls(std::move(actions))) {}

Spawn::~Spawn() { deleteAll(actions_); }

void Spawn::start(Node* target) {
    FiniteAction::start(target);
    for (FiniteAction* a : actions_) a->start(target);
}

// Done when its last part is; the time left over is that of the part that finished last.
void Spawn::step(double dt) {
    elapsed_ += dt;
    bool allDone = true;
    double left = std::numeric_limits<double>::infinity();
    for (FiniteAction* a : actions_) {
        if (a->isDone()) continue;
        a->step(dt);
        if (!target_) return;
        if (a->isDone()) left = std::min(left, a->overshoot());
        else allDone = false;
    }
    if (allDone) finish(std::isfinite(left) ? left : dt);
}

void Spawn::update(float t) {
    double at = t * duration();
    for (FiniteAction* a : actions_)
        a->update(a->duration() > 0 ? static_cast<float>(std::min(1.0, at / a->duration())) : 1.0f);
}

void Spawn::stop() {
    for (FiniteAction* a : actions_) a->stop();
    FiniteAction::stop();
}

Spawn* Spawn::clone() const { return new Spawn(cloneAll(actions_)); }

// ---- Repeat ----

Repeat::Repeat(FiniteAction* action, unsigned times)
    : FiniteAction(action ? action->duration() * times : 0), action_(action), times_(action ? times : 0) {}

Repeat::~Repeat() { delete action_; }

void Repeat::start(Node* target) {
    FiniteAction::start(target);
    done_ = 0;
    if (times_ > 0) action_->start(target);
}

void Repeat::step(double dt) {
    elapsed_ += dt;
    if (times_ == 0) return finish(dt);
    double left = dt;
    for (;;) {
        action_->step(left);
        if (!target_) return;
        if (!action_->isDone()) return;
        left = action_->overshoot();
        action_->stop();
        if (++done_ == times_) return finish(left);
        action_->start(target_);
    }
}

void Repeat::update(float t) {
    if (times_ == 0 || done_ >= times_) return;
    double cycles = static_cast<double>(t) * times_;
    unsigned cycle = std::min(times_ - 1, static_cast<unsigned>(std::max(0.0, std::floor(cycles))));
    while (done_ < cycle) {
        action_->update(1);
        action_->stop();
        ++done_;
        action_->start(target_);
    }
    action_->update(static_cast<float>(cycles - cycle));
}

void Repeat::stop() {
    if (action_) action_->stop();
    FiniteAction::stop();
}

Repeat* Repeat::clone() const { return new Repeat(action_ ? action_->clone() : nullptr, times_); }

Repeat* Repeat::reverse() const {
    FiniteAction* r = action_ ? action_->reverse() : nullptr;
    return r ? new Repeat(r, times_) : nullptr;
}

// ---- RepeatForever ----

RepeatForever::RepeatForever(FiniteAction* action) : action_(action) {}

RepeatForever::~RepeatForever() { delete action_; }

void RepeatForever::start(Node* target) {
    Action::start(target);
    if (action_) action_->start(target);
}

void RepeatForever::step(double dt) {
    if (!action_) return;
    double left = dt;
    for (;;) {
        action_->step(left);
        if (!target_ || !action_->isDone()) return;
        left = action_->overshoot();
        action_->stop();
        action_->start(target_);
        // An instant action repeats once a tick, not endlessly within one.
        if (action_->duration() <= kTimeTolerance) return;
    }
}

void RepeatForever::stop() {
    if (action_) action_->stop();
    Action::stop();
}

RepeatForever* RepeatForever::clone() const { return new RepeatForever(action_ ? action_->clone() : nullptr); }

}  // namespace eng
