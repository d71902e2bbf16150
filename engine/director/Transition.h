// How one scene gives way to the next.
#pragma once

namespace eng {

struct Transition {
    enum class Kind { None, Fade, SlideFromTop, SlideFromBottom, SlideFromLeft, SlideFromRight };
    Kind kind = Kind::None;
    double duration = 0;

    static Transition none() { return {}; }
    // Through black: the old scene darkens, then the new one brightens.
    static Transition fade(double duration) { return {Kind::Fade, duration}; }
    // The new scene slides in from that edge of the screen.
    static Transition slideFromTop(double duration) { return {Kind::SlideFromTop, duration}; }
    static Transition slideFromBottom(double duration) { return {Kind::SlideFromBottom, duration}; }
    static Transition slideFromLeft(double duration) { return {Kind::SlideFromLeft, duration}; }
    static Transition slideFromRight(double duration) { return {Kind::SlideFromRight, duration}; }
    // "none", "fade", "slideFromTop", ... as the event log and the tree name them.
    const char* name() const;
};

}  // namespace eng
