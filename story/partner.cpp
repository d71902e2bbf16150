// The target sprite: "none.png" stretched to the part's natural size.
#include "story/partner.h"

#include "engine/scene/Sprite.h"

partner::partner(eng::Vec2 point, eng::Size size) : sprite(new eng::Sprite("none.png")) {
    sprite->setPosition(point);
    const eng::Size image = sprite->contentSize();
    sprite->setScaleX(size.width / image.width);
    sprite->setScaleY(size.height / image.height);
    sprite->setLocalZOrder(3);
}
