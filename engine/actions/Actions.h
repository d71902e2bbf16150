// The action set: movement, rotation, scale, fades, timing, call-backs, composition, easing and
// frame animation. Construct with `new` and hand to Node::runAction, or into a composite, which then
// owns it.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"
#include "engine/scene/Sprite.h"

namespace eng {

class MoveTo : public FiniteAction {
public:
    MoveTo(double duration, Vec2 to);
    void start(Node* target) override;
    void update(float t) override;
    MoveTo* clone() const override;

private:
    Vec2 from_, to_;
};

class MoveBy : public FiniteAction {
public:
    MoveBy(double duration, Vec2 delta);
    void start(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;  // by -delta

private:
    Vec2 delta_, start_, previous_;
};

class RotateTo : public FiniteAction {
public:
    RotateTo(double duration, float degrees);
    void start(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;

private:
    float from_ = 0, to_, delta_ = 0;  // turns the short way round
};

class RotateBy : public FiniteAction {
public:
    RotateBy(double duration, float degrees);
    void start(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

private:
    float by_, start_ = 0;
};

class ScaleTo : public FiniteAction {
public:
    ScaleTo(double duration, float scale);
    ScaleTo(double duration, float scaleX, float scaleY);
    void start(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;

private:
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

class FadeTo : public FiniteAction {
public:
    FadeTo(double duration, uint8_t opacity);
    void start(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;

private:
    uint8_t from_ = 255, to_;
};

class FadeIn : public FadeTo {
public:
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
    FadeIn* clone() const override;
    FiniteAction* reverse() const override;  // a fade-out
};

class FadeOut : public FadeTo {
public:
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
    FadeOut* clone() const override;
    FiniteAction* reverse() const override;  // a fade-in
};

class Delay : public FiniteAction {
public:
    explicit Delay(double duration) : FiniteAction(duration) {}
    void update(float) override {}
    Delay* clone() const override;
    Delay* reverse() const override;
};

// Instant: sets the position.
class Place : public FiniteAction {
public:
    explicit Place(Vec2 position);
    void update(float t) override;
    Place* clone() const override;

private:
    Vec2 position_;
};

// Instant: calls a function. The function may remove the target or replace the scene.
class Call : public FiniteAction {
public:
    explicit Call(std::function<void()> fn);
    void start(Node* target) override;
    void update(float t) override;
    Call* clone() const override;

private:
    std::function<void()> fn_;
    bool called_ = false;
};

// Runs its actions one after the other.
class Sequence : public FiniteAction {
public:
    Sequence(std::initializer_list<FiniteAction*> actions);
    explicit Sequence(std::vector<FiniteAction*> actions);
    ~Sequence() override;
    void start(Node* target) override;
    void step(double dt) override;
    void update(float t) override;
    void stop() override;
    Sequence* clone() const override;
    Sequence* reverse() const override;  // reversed order, each reversed

private:
    std::vector<FiniteAction*> actions_;  // owned
    std::vector<double> ends_;            // cumulative end times
    int current_ = -1;
};

// Runs its actions side by side; lasts as long as the longest.
class Spawn : public FiniteAction {
public:
    Spawn(std::initializer_list<FiniteAction*> actions);
    explicit Spawn(std::vector<FiniteAction*> actions);
    ~Spawn() override;
    void start(Node* target) override;
    void step(double dt) override;
    void update(float t) override;
    void stop() override;
    Spawn* clone() const override;

private:
    std::vector<FiniteAction*> actions_;  // owned
};

// Runs an action `times` times.
class Repeat : public FiniteAction {
public:
    Repeat(FiniteAction* action, unsigned times);
    ~Repeat() override;
    void start(Node* target) override;
    void step(double dt) override;
    void update(float t) override;
    void stop() override;
    Repeat* clone() const override;
    Repeat* reverse() const override;

private:
    FiniteAction* action_;  // owned
    unsigned times_;
    unsigned done_ = 0;
};

// Runs an action again and again; never done.
class RepeatForever : public Action {
public:
    explicit RepeatForever(FiniteAction* action);
    ~RepeatForever() override;
    void start(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    RepeatForever* clone() const override;

private:
    FiniteAction* action_;  // owned
};

// Easing: wraps an action and bends its progress curve.
class Ease : public FiniteAction {
public:
    explicit Ease(FiniteAction* inner);
    ~Ease() override;
    void start(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    virtual float curve(float t) const = 0;
    FiniteAction* inner_;  // owned
};

class EaseSineInOut : public Ease {
public:
    using Ease::Ease;
    EaseSineInOut* clone() const override;
    EaseSineInOut* reverse() const override;

protected:
    float curve(float t) const override;
};

// t ^ rate
class EaseIn : public Ease {
public:
    EaseIn(FiniteAction* inner, float rate);
    EaseIn* clone() const override;

protected:
    float curve(float t) const override;

private:
    float rate_;
};

// Draws back a little before moving.
class EaseBackIn : public Ease {
public:
    using Ease::Ease;
    EaseBackIn* clone() const override;

protected:
    float curve(float t) const override;
};

// Arrives with bounces.
class EaseBounceOut : public Ease {
public:
    using Ease::Ease;
    EaseBounceOut* clone() const override;

protected:
    float curve(float t) const override;
};

// Frames of a sprite animation.
struct Animation {
    std::vector<SpriteFrame> frames;
    double delayPerFrame = 0.1;
    unsigned loops = 1;
};

// Shows the frames of an animation on the target sprite in turn.
class Animate : public FiniteAction {
public:
    explicit Animate(Animation animation);
    void start(Node* target) override;
    void update(float t) override;
    Animate* clone() const override;

private:
    Animation animation_;
    int shown_ = -1;
};

}  // namespace eng
