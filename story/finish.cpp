// The ending's timeline and its way home.
#include "story/finish.h"

#include "app/LayerFactory.h"
#include "app/navigation.h"
#include "app/progressMarks.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "sound/soundController.h"

finish* finish::create() { return createLayer<finish>(); }

eng::Scene* finish::createScene() { return createSceneWith<finish>(); }

bool finish::init() {
    if (!Layer::init()) return false;
    const eng::Size visible = eng::Director::instance().visibleSize();
    const eng::Vec2 origin = eng::Director::instance().visibleOrigin();

    auto* first = new eng::Sprite("finish/finish1.jpg");
    first->setPosition(0, visible.height);
    first->setAnchor(eng::Vec2(0, 1));
    first->setTag(1);
    addChild(first, 0);
    first->runAction(new eng::Sequence(
        {new eng::Delay(3.0),
         new eng::EaseSineInOut(new eng::MoveBy(10.0, eng::Vec2(visible.width - first->contentSize().width, 0))),
         new eng::Delay(2.0), new eng::Call([this] { showBtn(); })}));

    goHomeBtn = new eng::Button("finish/goHome.png", "finish/goHome_s.png", "");
    goHomeBtn->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    goHomeBtn->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { goHomeBtnListener(sender, type); });
    goHomeBtn->setTouchEnabled(false);
    goHomeBtn->setVisible(false);
    goHomeBtn->setOpacity(204);
    addChild(goHomeBtn, 3);
    goHomeBtn->runAction(
        new eng::RepeatForever(new eng::Sequence({new eng::ScaleTo(0.3, 0.8f), new eng::ScaleTo(1.5, 1.0f)})));

    scheduleOnce([this](float dt) { delayedMusicStart(dt); }, 3.0f, "delayedMusicStart");

    auto* second = new eng::Sprite("finish/finish2.jpg");
    second->setPosition(visible.width / 2, visible.height / 2);
    second->setTag(2);
    addChild(second, -1);
    return true;
}

void finish::showBtn() {
    progressMarks().markStory();
    goHomeBtn->setTouchEnabled(true);
    goHomeBtn->setVisible(true);
    childByTag(1)->runAction(new eng::FadeOut(1.5));
    auto* right = new eng::MoveBy(2.5, eng::Vec2(150, 0));
    auto* left = right->reverse();
    childByTag(2)->runAction(new eng::RepeatForever(new eng::Sequence({right, left, left->clone(), right->clone()})));
}

void finish::delayedMusicStart(float) { soundController().gameEnding(); }

void finish::goHomeBtnListener(eng::Widget*, eng::TouchEvent type) {
    // The press alone takes the child home; the rest of that touch must not start it again.
    if (type != eng::TouchEvent::Began) return;
    soundController().backgroundSoundStop();
    navigation::goHome();
}
