// A scene: the root of one screen's tree. Its content size is the visible size.
#pragma once

#include "engine/scene/Node.h"

namespace eng {

class Scene : public Node {
public:
    Scene();
    const char* kind() const override { return "Scene"; }
};

}  // namespace eng
