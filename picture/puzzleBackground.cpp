// The shared backdrop of the picture puzzle mode.
#include "picture/puzzleBackground.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"

eng::Sprite* puzzleBackground() {
    const eng::Size visible = eng::Director::instance().visibleSize();
    auto* back = new eng::Sprite("puzzle/back.jpg");
    const eng::Size size = back->contentSize();
    back->setScale(visible.height / size.height);
    if (size.width < visible.width) back->setScale((visible.width + 100) / size.width);
    back->setOpacity(229);
    auto* drift = new eng::MoveBy(5.0, {50, 0});
    back->runAction(new eng::RepeatForever(new eng::Sequence({drift, drift->reverse()})));
    return back;
}
