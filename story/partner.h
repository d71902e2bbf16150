// The place a robot part belongs: a sprite of the part's natural size, centred on the target point,
// whose bounding box is the snap area.
#pragma once

#include "engine/base/Types.h"

namespace eng {
class Sprite;
}

class partner {
public:
    partner(eng::Vec2 point, eng::Size size);
    eng::Sprite* getPartner() const { return sprite; }

private:
    eng::Sprite* sprite;
};
