// Building the menu bar and the result pop-up, and the scene changes their buttons make.
#include "story/menuController.h"

#include <functional>
#include <string>
#include <utility>

#include "app/navigation.h"
#include "app/progressMarks.h"
#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "sound/soundController.h"

namespace {

// A button callback that acts when a touch is released on the button.
eng::Widget::Callback onEnded(std::function<void()> action) {
    return [action = std::move(action)](eng::Widget*, eng::TouchEvent type) {
        if (type == eng::TouchEvent::Ended) action();
    };
}

}  // namespace

menuController::menuController(int stage_) : stage(stage_) {
    visible = eng::Director::instance().visibleSize();
    const bool kor = eng::Settings::instance().getBool(settingsKey::kor);
    createMenuLayout(kor);
    setScrollViewPosition();
    createResultLayout(kor);
}

eng::Button* menuController::addBarButton(const char* normal, const char* pressed, eng::Vec2 position, int tag,
                                          std::function<void()> action) {
    auto* button = new eng::Button(normal, pressed, "");
    button->setPosition(position);
    button->setTag(tag);
    button->setCallback(onEnded(std::move(action)));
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
    for (int n = 1; n <= stageCount; ++n) {
        const std::string normal = prefix + std::to_string(n) + ".png";
        const std::string selected = prefix + std::to_string(n) + "_s.png";
        auto* button = new eng::Button(normal, selected, selected);
        button->setPosition(100 + 245 * (n - 1), 95);
        button->setTag(n);
        button->setCallback(onEnded([n] { navigation::goToStage(n); }));
        scrollView->addChild(button, 1);
        stageButtons[n - 1] = button;
        progressMarks().addStageMark(button, n);
    }

    homeBtn = addBarButton("home.png", "home_s.png", eng::Vec2(115, 325), 20, [] { navigation::goHome(); });
    optionBtn = addBarButton("option.png", "option_s.png", eng::Vec2(965, 325), 21, [] { navigation::openOptions(); });
    leftArrow = addBarButton("left_arrow.png", "left_arrow_s.png", eng::Vec2(130, 130), 10,
                             [this] { scrollView->scrollToPercentHorizontal(0, 1.0f, true); });
    rightArrow = addBarButton("right_arrow.png", "right_arrow_s.png", eng::Vec2(950, 130), 11,
                              [this] { scrollView->scrollToPercentHorizontal(100, 1.0f, true); });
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

    const auto resultButton = [this](const char* normal, const char* pressed, eng::Vec2 position, int tag,
                                     std::function<void()> action) {
        auto* button = new eng::Button(normal, pressed, "");
        button->setPosition(position);
        button->setTag(tag);
        button->setCallback(onEnded(std::move(action)));
        resultLayout->addChild(button, 1);
    };
    resultButton("replay.png", "replay_s.png", eng::Vec2(cx - 200, cy - 600), 1, [this] { replay(); });
    resultButton("next.png", "next_s.png", eng::Vec2(cx + 200, cy - 600), 2, [this] { next(); });

    const eng::Vec2 centre(cx, cy + 100);
    const std::string reward = kor ? "kreward.png" : "ereward" + std::to_string(eng::randomInt(0, 2) + 1) + ".png";
    auto* picture = new eng::Sprite(reward);
    picture->setPosition(centre);
    picture->runAction(
        new eng::RepeatForever(new eng::Sequence({new eng::RotateTo(5, 10), new eng::RotateTo(5, -10)})));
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
    if (stage < 1 || stage > stageCount) return;
    scrollView->jumpToPercentHorizontal(stage <= 3 ? 0 : 100);
    stageButtons[stage - 1]->setEnabled(false);
}

void menuController::popUpResultLayout() {
    soundController().popUp();
    resultLayout->setLocalZOrder(20);
    resultLayout->setEnabled(true);
}

void menuController::replay() { navigation::goToStage(stage); }

void menuController::next() {
    if (stage < 1 || stage > stageCount) return;
    if (stage < stageCount) {
        navigation::goToStage(stage + 1);
    } else {
        soundController().letsrock();
        navigation::goToEnding();
    }
}
