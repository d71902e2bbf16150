// Touches and one-by-one touch listeners bound to nodes.
#pragma once

#include <functional>

#include "engine/base/Types.h"

namespace eng {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;  // design units, origin bottom-left
    Vec2 previousLocation;
    Vec2 startLocation;
};

// A listener is asked about a touch when it begins; answering true claims it, and then move, end
// and cancel of that touch reach this listener. A swallowing claim stops the touch there: listeners
// further down are not asked.
struct TouchListener {
    std::function<bool(Touch&)> onBegan;
    std::function<void(Touch&)> onMoved;
    std::function<void(Touch&)> onEnded;
    std::function<void(Touch&)> onCancelled;
    bool swallow = false;
};

}  // namespace eng
