// The options scene: set-up, the toggles and the description.
#include "front/option.h"

#include "app/LayerFactory.h"
#include "app/gameFont.h"
#include "app/navigation.h"
#include "app/progressMarks.h"
#include "app/screenShape.h"
#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "sound/soundController.h"

namespace {

const char* const kKoreanDescription =
    "이 게임은 로봇을 좋아하는 어린이를 위한\n"
    "그림책에서 태어났어요.\n"
    "우리의 로봇 영웅은 지구를 지키는 수호자예요.\n"
    "우주 괴물이 지구를 노리고 있어요!\n"
    "여러분이 직접 로봇을 만들어서\n"
    "지구를 지켜 주세요!";

const char* const kEnglishDescription =
    "This game comes from a picture book\n"
    "for children who love robots.\n"
    "Our robot hero is the guardian of the Earth.\n"
    "Build the robot yourselves\n"
    "and protect the Earth from the space monster!";

const char* const kCredit =
    "Sound effects: made by the Brasslo team\n"
    "Images: drawn by the Brasslo team";

const eng::Color4B kBlack{0, 0, 0, 255};

}  // namespace

option* option::create() { return createLayer<option>(); }

eng::Scene* option::createScene() { return createSceneWith<option>(); }

bool option::init() {
    if (!initWithColor(eng::Color4B{215, 215, 215, 255})) return false;
    soundController audio;
    audio.soundStop();
    audio.backgroundSoundPause();

    auto& director = eng::Director::instance();
    const eng::Size visible = director.visibleSize();
    const eng::Vec2 origin = director.visibleOrigin();
    const float W = visible.width, H = visible.height;
    auto& settings = eng::Settings::instance();

    auto* background = new eng::Sprite("option/option_back.jpg");
    background->setPosition(origin.x + W / 2, origin.y + H / 2);
    addChild(background, 0);

    soundBtn = new eng::Button("option/onoff_on.jpg", "option/onoff_off.jpg", "option/onoff_off.jpg");
    soundBtn->loadTextureNormal(settings.getBool(settingsKey::sound) ? "option/onoff_on.jpg" : "option/onoff_off.jpg");
    soundBtn->setAnchor({0.5f, 0.5f});
    soundBtn->setPosition(W * 3 / 4, (H + H) / 3);
    soundBtn->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { soundBtnsListener(sender, type); });
    addChild(soundBtn);

    const bool kor = settings.getBool(settingsKey::kor);
    korBtn = createLangBtn("한국어", kor, {W * 3 / 4 - 95, (H + H) / 3 + 210}, 1);
    engBtn = createLangBtn("English", !kor, {W * 3 / 4 + 95, (H + H) / 3 + 210}, 2);

    if (isFourByThree(visible)) {
        for (eng::Button* button : {engBtn, korBtn, soundBtn}) button->runAction(new eng::MoveBy(0, {-100, -20}));
    }

    descLabel = eng::Label::withSystemFont("", "Arial", 35);
    descLabel->setAlignment(eng::TextAlign::Left);
    descLabel->setTextColor(kBlack);
    descLabel->setPosition(W / 2, H / 2 - 50);
    descLabel->setAnchor({0.5f, 0.5f});
    descLabelSetting();
    addChild(descLabel, 1);

    auto* credit = eng::Label::withTrueType(kCredit, gameFont, 35);
    credit->setTextColor(kBlack);
    credit->setAlignment(eng::TextAlign::Center);
    credit->setPosition(W / 2, 250);
    addChild(credit, 1);

    backBtn = new eng::Button("option/back.png", "option/back_s.png");
    backBtn->setPosition(120, H - 120);
    backBtn->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { backBtnsListener(sender, type); });
    addChild(backBtn);
    progressMarks().addResetButton(this);
    return true;
}

eng::Button* option::createLangBtn(const std::string& text, bool selected, eng::Vec2 position, int tag) {
    auto* button = new eng::Button("option/btn.jpg");
    button->loadTextureNormal(selected ? "option/btn_s.jpg" : "option/btn.jpg");
    auto* name = eng::Label::withSystemFont(text, "Arial", 30);
    name->setTextColor(kBlack);
    name->setPosition(button->contentSize().width / 2, button->contentSize().height / 2);
    button->addChild(name);
    button->setAnchor({0.5f, 0.5f});
    button->setPosition(position);
    button->setTag(tag);
    button->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { langBtnsListener(sender, type); });
    addChild(button);
    return button;
}

void option::soundBtnsListener(eng::Widget* sender, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    auto& settings = eng::Settings::instance();
    auto* button = static_cast<eng::Button*>(sender);
    const bool on = settings.getBool(settingsKey::sound);
    const char* shown = on ? "option/onoff_off.jpg" : "option/onoff_on.jpg";
    const char* other = on ? "option/onoff_on.jpg" : "option/onoff_off.jpg";
    settings.setBool(settingsKey::sound, !on);
    button->loadTextureNormal(shown);
    button->loadTexturePressed(shown);
    button->loadTextureDisabled(other);
    settings.flush();
}

void option::langBtnsListener(eng::Widget* sender, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    auto& settings = eng::Settings::instance();
    auto* button = static_cast<eng::Button*>(sender);
    if (sender->tag() == 1) {
        settings.setBool(settingsKey::kor, true);
        button->loadTextureNormal("option/btn_s.jpg");
        engBtn->loadTextureNormal("option/btn.jpg");
    } else if (sender->tag() == 2) {
        settings.setBool(settingsKey::kor, false);
        button->loadTextureNormal("option/btn_s.jpg");
        korBtn->loadTextureNormal("option/btn.jpg");
    }
    settings.flush();
    descLabelSetting();
}

void option::descLabelSetting() {
    const eng::Size visible = eng::Director::instance().visibleSize();
    const float W = visible.width, H = visible.height;
    if (eng::Settings::instance().getBool(settingsKey::kor)) {
        descLabel->setText(kKoreanDescription);
        descLabel->runAction(new eng::MoveTo(0, {W / 2 - 10, H / 2 - 60}));
    } else {
        descLabel->setText(kEnglishDescription);
        descLabel->runAction(new eng::MoveTo(0, {W / 2 + 5, H / 2 - 50}));
    }
}

// The music paused on entry comes back only with sound on; with sound switched off it is stopped,
// so that nothing later (a return to the foreground) brings it back. Sound switched on again on a
// later visit brings that stopped piece back from its start.
void option::backBtnsListener(eng::Widget*, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    soundController audio;
    if (eng::Settings::instance().getBool(settingsKey::sound)) audio.backgroundSoundResume();
    else audio.backgroundSoundStop();
    navigation::closeOptions();
}
