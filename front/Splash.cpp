// The title scene: set-up and its three buttons.
#include "front/Splash.h"

#include "app/LayerFactory.h"
#include "app/navigation.h"
#include "app/progressMarks.h"
#include "app/screenShape.h"
#include "engine/actions/Actions.h"
#include "engine/app/Application.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "sound/soundController.h"

Splash* Splash::create() { return createLayer<Splash>(); }

eng::Scene* Splash::createScene() { return createSceneWith<Splash>(); }

bool Splash::init() {
    if (!Layer::init()) return false;
    soundController audio;
    audio.soundStop();
    audio.doorOpen();

    auto& director = eng::Director::instance();
    const eng::Size visible = director.visibleSize();
    const eng::Vec2 origin = director.visibleOrigin();
    const float W = visible.width, H = visible.height;
    const bool fourByThree = isFourByThree(visible);
    // The buttons follow the device's language, not the stored one.
    const bool deviceKorean = eng::Application::instance()->currentLanguage() == eng::Language::Korean;

    auto* background = new eng::Sprite(fourByThree ? "splash/background-ipad.jpg" : "splash/background.jpg");
    background->setPosition(origin.x + W / 2, origin.y + H / 2);
    addChild(background, 0);

    auto* firstLine = eng::Label::withSystemFont("Ostrevan", "Arial", 50);
    firstLine->setTextColor({255, 255, 255, 255});
    firstLine->setAlignment(eng::TextAlign::Left);
    firstLine->setAnchor({0, 0.5f});
    firstLine->setPosition(100, 1400);
    addChild(firstLine, 3);

    auto* secondLine = eng::Label::withSystemFont("Brasslo", "Arial", 80);
    secondLine->setTextColor({221, 250, 177, 255});
    secondLine->setAlignment(eng::TextAlign::Left);
    secondLine->setAnchor({0, 0.5f});
    secondLine->setPosition(250, 1310);
    secondLine->enableOutline({177, 207, 132, 255}, 10);
    addChild(secondLine, 3);

    if (fourByThree) {
        firstLine->setFontSize(60);
        secondLine->setFontSize(100);
        firstLine->setPosition(150, 1400);
        secondLine->setPosition(300, 1310);
    }

    auto* face = new eng::Sprite("splash/face.png");
    face->setAnchor({1, 0});
    face->setPosition(W, H / 2 - 163);
    addChild(face, 3);
    if (fourByThree) {
        face->setScale(0.945f);
        face->setPosition(W, H / 2 - 155);
    }
    face->runAction(new eng::RepeatForever(new eng::Sequence({new eng::FadeTo(1.5, 76), new eng::FadeIn(0.3)})));

    auto* start = deviceKorean
                      ? new eng::Button("splash/start.png", "splash/start_s.png", "splash/start_s.png")
                      : new eng::Button("splash/start-en.png", "splash/start-en_s.png", "splash/start-en_s.png");
    start->setPosition(origin.x + W / 2, origin.y + H / 2);
    start->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { goToGameBtnListener(sender, type); });
    addChild(start, 3);
    start->runAction(
        new eng::RepeatForever(new eng::Sequence({new eng::ScaleTo(0.3, 0.7f), new eng::ScaleTo(1.5, 0.75f)})));

    auto* opening = new eng::Button("splash/opening.png");
    const eng::Size openingSize = opening->contentSize();
    opening->setPosition(float(W - 0.6 * openingSize.width), H - openingSize.height);
    // Acts on the press, once per touch: the later events of that touch would build more intros.
    opening->setCallback([](eng::Widget*, eng::TouchEvent type) {
        if (type != eng::TouchEvent::Began) return;
        navigation::goToIntro();
    });
    addChild(opening, 3);
    auto* bob = new eng::MoveBy(1.0, {0, 15});
    opening->runAction(new eng::RepeatForever(new eng::Sequence({bob, bob->reverse()})));

    auto* picture = new eng::Button(deviceKorean ? "splash/puzzle-ko.png" : "splash/puzzle-en.png");
    picture->setPosition(W / 2 - 300, H / 2);
    picture->setCallback([](eng::Widget*, eng::TouchEvent type) {
        if (type != eng::TouchEvent::Ended) return;
        soundController().doorOpen();
        navigation::openChooser();
    });
    addChild(picture, 3);
    auto* hop = new eng::MoveBy(1.0, {0, 15});
    picture->runAction(new eng::RepeatForever(new eng::Sequence({hop, new eng::EaseBounceOut(hop->reverse())})));

    progressMarks().addTitleRow(this);
    audio.splashSound();
    return true;
}

void Splash::goToGameBtnListener(eng::Widget* sender, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    sender->setEnabled(false);
    navigation::goToStage(1);
}
