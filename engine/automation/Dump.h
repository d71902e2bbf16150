// JSON pictures of the engine's state for automation: the scene stack and the settings store.
#pragma once

#include "engine/base/Json.h"

namespace eng {

class Node;

// {"time", "frame", "design", "policy", "visibleSize", "visibleOrigin", "transition", "scenes"}.
Json dumpTree(double time);
// One node and its subtree, children in draw order.
Json dumpNode(const Node& node);
// {"key": value, ...} with JSON booleans and numbers.
Json dumpSettings();

}  // namespace eng
