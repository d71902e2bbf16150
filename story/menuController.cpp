// Building the menu bar and the result pop-up, and the scene changes their buttons make.
#include "story/menuController.h"

#include <string>

#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "front/Splash.h"
#include "front/option.h"
#include "sound/soundController.h"
#include "story/fifthPuzzle.h"
#include "story/finish.h"
#include "story/firstPuzzle.h"
#include "story/fourthPuzzle.h"
#include "story/secondPuzzle.h"
#include "story/sixthPuzzle.h"
#include "story/thirdPuzzle.h"

namespace {

// The scene factories of stages 1 to 6.
eng::Scene* (*const stageScenes[6])() = {&firstPuzzle::createScene,  &secondPuzzle::createScene,
                                         &thirdPuzzle::createScene,  &fourthPuzzle::createScene,
                                         &fifthPuzzle::createScene,  &sixthPuzzle::createScene};

void goTo(eng::Scene* scene, double fade) {
    eng::Director::instance().replaceScene(scene, eng::Transition::fade(fade));
}

}  // namespace

menuController::menuController(int stage_) : stage(stage_) {
    visible = eng::Director::instance().visibleSize();
    const bool kor = eng::Settings::instance().getBool(settingsKey::kor);
    createMenuLayout(kor);
    setScrollViewPosition();
    createResultLayout(kor);
}

eng::Button* menuController::addBarButton(const char* normal, const char* pressed, eng::Vec2 position, int tag) {
    auto* button = new eng::Button(normal, pressed, "");
    button->setPosition(position);
    button->setTag(tag);
    button->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { btnsListener(sender, type); });
    menuLayout->addChild(button, 2);
    return button;
}

void menuController::createMenuLayout(bool kor) {
    menuLayout = new eng::Layout();
    menuLayout->setAnchor(eng::Vec2(0.5f, 0.5f));
    menuLayout->setPosition(visible.width / 2, visible.height - 205);
    menuLayout->setContentSize(eng::Size(1080, 410));

    menuBack = new eng::Sprite("menu1.png");
    menuBack->setAnchor(eng::Vec2(0, 0));
    menuBack->setPosition(0, 0);
    eng::Animation flicker;
    flicker.frames = {eng::SpriteFrame::fromFile("menu1.png", eng::Rect(0, 0, 1080, 259)),
                      eng::SpriteFrame::fromFile("menu2.png", eng::Rect(0, 0, 1080, 259))};
    flicker.delayPerFrame = 0.2;
    flicker.loops = 1;
    menuBack->runAction(new eng::RepeatForever(new eng::Animate(flicker)));
    menuLayout->addChild(menuBack, 0);

    scrollView = new eng::ScrollView();
    scrollView->setAnchor(eng::Vec2(0, 0));
    scrollView->setPosition(200, 35);
    scrollView->setDirection(eng::ScrollView::Direction::Horizontal);
    scrollView->setContentSize(eng::Size(700, 195));
    scrollView->setInnerContainerSize(eng::Size(1440, 195));
    scrollView->setTouchEnabled(false);
    scrollView->setScrollBarEnabled(false);
    menuLayout->addChild(scrollView, 1);

    const std::string prefix = kor ? "kmenu_" : "emenu_";
    for (int n = 1; n <= 6; ++n) {
        const std::string normal = prefix + std::to_string(n) + ".png";
        const std::string selected = prefix + std::to_string(n) + "_s.png";
        auto* button = new eng::Button(normal, selected, selected);
        button->setPosition(100 + 245 * (n - 1), 95);
        button->setTag(n);
        button->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { btnsListener(sender, type); });
        scrollView->addChild(button, 1);
        stageButtons[n - 1] = button;
    }

    homeBtn = addBarButton("home.png", "home_s.png", eng::Vec2(115, 325), 20);
    optionBtn = addBarButton("option.png", "option_s.png", eng::Vec2(965, 325), 21);
    leftArrow = addBarButton("left_arrow.png", "left_arrow_s.png", eng::Vec2(130, 130), 10);
    rightArrow = addBarButton("right_arrow.png", "right_arrow_s.png", eng::Vec2(950, 130), 11);
}

void menuController::createResultLayout(bool kor) {
    const float cx = visible.width / 2, cy = visible.height / 2;
    resultLayout = new eng::Layout();
    resultLayout->setContentSize(visible);
    resultLayout->setPosition(0, 0);
    resultLayout->setAnchor(eng::Vec2(0, 0));
    resultLayout->setBackgroundColorType(eng::Layout::Background::Solid);
    resultLayout->setBackgroundColor(eng::colors::black);
    resultLayout->setBackgroundColorOpacity(191);
    resultLayout->setEnabled(false);

    const auto resultButton = [this](const char* normal, const char* pressed, eng::Vec2 position, int tag) {
        auto* button = new eng::Button(normal, pressed, "");
        button->setPosition(position);
        button->setTag(tag);
        button->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { btnListenerResLayout(sender, type); });
        resultLayout->addChild(button, 1);
    };
    resultButton("replay.png", "replay_s.png", eng::Vec2(cx - 200, cy - 600), 1);
    resultButton("next.png", "next_s.png", eng::Vec2(cx + 200, cy - 600), 2);

    const eng::Vec2 centre(cx, cy + 100);
    const std::string reward = kor ? "kreward.png" : "ereward" + std::to_string(eng::randomInt(0, 2) + 1) + ".png";
    auto* picture = new eng::Sprite(reward);
    picture->setPosition(centre);
    picture->runAction(new eng::RepeatForever(new eng::Sequence({new eng::RotateTo(5, 10), new eng::RotateTo(5, -10)})));
    resultLayout->addChild(picture, 1);

    auto* spin = new eng::RotateBy(6, 360);
    auto* glowOne = new eng::Sprite("effect1.png");
    glowOne->setPosition(centre);
    glowOne->runAction(new eng::RepeatForever(spin));
    resultLayout->addChild(glowOne, 0);

    auto* glowTwo = new eng::Sprite("effect2.png");
    glowTwo->setPosition(centre);
    glowTwo->runAction(new eng::RepeatForever(spin->reverse()));
    resultLayout->addChild(glowTwo, 0);
}

void menuController::setScrollViewPosition() {
    if (stage < 1 || stage > 6) return;
    scrollView->jumpToPercentHorizontal(stage <= 3 ? 0 : 100);
    stageButtons[stage - 1]->setEnabled(false);
}

void menuController::btnsListener(eng::Widget* sender, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    const int tag = sender->tag();
    if (tag >= 1 && tag <= 6) {
        goTo(stageScenes[tag - 1](), 0.5);
    } else if (tag == 10) {
        scrollView->scrollToPercentHorizontal(0, 1.0f, true);
    } else if (tag == 11) {
        scrollView->scrollToPercentHorizontal(100, 1.0f, true);
    } else if (tag == 20) {
        goTo(Splash::createScene(), 0.5);
    } else if (tag == 21) {
        eng::Director::instance().pushScene(option::createScene(), eng::Transition::fade(0.5));
    }
}

void menuController::popUpResultLayout() {
    soundController().popUp();
    resultLayout->setLocalZOrder(20);
    resultLayout->setEnabled(true);
}

void menuController::btnListenerResLayout(eng::Widget* sender, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended || stage < 1 || stage > 6) return;
    if (sender->tag() == 1) {
        goTo(stageScenes[stage - 1](), 0.5);
    } else if (stage < 6) {
        goTo(stageScenes[stage](), 0.5);
    } else {
        soundController().letsrock();
        goTo(finish::createScene(), 2.5);
    }
}
