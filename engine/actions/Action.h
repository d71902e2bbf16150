// Actions change a node over time. The node's action list owns them once run.
//
// Time is carried exactly: a finite action keeps its elapsed time in double precision, and composite
// actions (sequence, repeat, repeat for ever) hand the time left over by a finished step to the next
// one in the same tick, so long timelines do not drift by a frame per step.
#pragma once

namespace eng {

class Node;

class Action {
public:
    virtual ~Action() = default;
    // Binds the action to `target` and resets it to its beginning.
    virtual void start(Node* target) { target_ = target; }
    // Advances by `dt` seconds.
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;
    // Called when the action is removed before or after it finished.
    virtual void stop() { target_ = nullptr; }
    virtual Action* clone() const = 0;
    Node* target() const { return target_; }

protected:
    Node* target_ = nullptr;
};

// An action with a fixed duration (0 for instant ones). It is done once a step has brought its
// elapsed time to its duration (within the scheduler's tolerance); an instant action is done after
// its first step, which applies it.
class FiniteAction : public Action {
public:
    explicit FiniteAction(double duration);
    double duration() const { return duration_; }
    double elapsed() const { return elapsed_; }
    // Time past the end of the action in the tick that finished it.
    double overshoot() const { return finished_ && elapsed_ > duration_ ? elapsed_ - duration_ : 0; }

    void start(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return finished_; }
    // Sets the state at progress t in [0, 1] (easing may pass values a little outside).
    virtual void update(float t) = 0;
    // The opposite action, new; nullptr when there is none.
    virtual FiniteAction* reverse() const { return nullptr; }
    FiniteAction* clone() const override = 0;

protected:
    // Composite actions step their parts themselves and mark the end, with the time left over.
    void finish(double leftover);
    double elapsed_ = 0;

private:
    double duration_;
    bool finished_ = false;
};

}  // namespace eng
