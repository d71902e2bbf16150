// The picture chooser: set-up, the list of pictures, and its three kinds of button.
#include "picture/PuzzlePickScene.h"

#include <string>

#include "app/LayerFactory.h"
#include "app/gameFont.h"
#include "app/navigation.h"
#include "app/progressMarks.h"
#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "picture/pictureCatalogue.h"
#include "picture/puzzleBackground.h"
#include "sound/soundController.h"

namespace {

const float kInnerHeight = 5800;
const char* const kModeTitles[] = {"Mode:\nEasy", "Mode:\nNormal", "Mode:\nHard"};

// Dark text with a white outline, centred: the chooser's headings.
eng::Label* heading(const std::string& text, float size) {
    auto* label = eng::Label::withTrueType(text, gameFont, size);
    label->setTextColor({24, 24, 24, 255});
    label->setAlignment(eng::TextAlign::Center);
    label->enableOutline({255, 255, 255, 255}, 5);
    return label;
}

// A stored difficulty outside 0 to 2 has no title.
void showModeTitle(eng::Button* button, int difficulty) {
    if (difficulty >= 0 && difficulty <= 2) button->setTitleText(kModeTitles[difficulty]);
}

}  // namespace

PuzzlePickScene* PuzzlePickScene::create() { return createLayer<PuzzlePickScene>(); }

eng::Scene* PuzzlePickScene::createScene() { return createSceneWith<PuzzlePickScene>(); }

bool PuzzlePickScene::init() {
    if (!initWithColor({50, 50, 50, 255})) return false;
    difficulty = eng::Settings::instance().getInt(settingsKey::puzzleDifficulty, 0);
    soundController().startGameBackgroundSound2();

    const eng::Size visible = eng::Director::instance().visibleSize();
    const float VW = visible.width, VH = visible.height;

    auto* head = new eng::Sprite("puzzle/puzzlePickHead.png");
    head->setAnchor({0.5f, 1});
    head->setPosition(VW / 2, VH);
    head->setScaleX(VW / head->contentSize().width);
    head->setColor({50, 50, 50});
    addChild(head, 3);

    auto* home = new eng::Button("home_s.png", "home.png");
    home->setPosition(100, VH - 100);
    home->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { homeBtnListener(sender, type); });
    addChild(home, 4);

    auto* title = heading("-Book Puzzle-", 90);
    title->setPosition(VW / 2, VH - 100);
    if (eng::Settings::instance().getBool(settingsKey::kor)) title->setText("-책 퍼즐-");
    addChild(title, 4);

    auto* mode = new eng::Button("puzzle/modeBtn.png");
    mode->setPosition(VW - 140, VH - 100);
    mode->setTitleColor(eng::colors::white);
    mode->setTitleFont(gameFont);
    mode->setTitleFontSize(60);
    showModeTitle(mode, difficulty);
    mode->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { modeBtnListener(sender, type); });
    addChild(mode, 4);
    progressMarks().addModeMark(mode);
    mode->runAction(
        new eng::RepeatForever(new eng::Sequence({new eng::ScaleTo(0.3, 1.1f), new eng::ScaleTo(1.0, 1.0f)})));

    thumbList = new eng::ScrollView;
    thumbList->setDirection(eng::ScrollView::Direction::Vertical);
    thumbList->setContentSize({VW, VH - 160});
    thumbList->setInnerContainerSize({VW, kInnerHeight});
    thumbList->setPosition(0, 0);
    thumbList->jumpToTop();
    addChild(thumbList, 2);

    initBtns();

    for (int k = 0; k < 3; ++k) {
        eng::Sprite* back = puzzleBackground();
        back->setAnchor({0.5f, 0});
        back->setPosition(VW / 2, 1920.0f * k);
        thumbList->addChild(back, 0);
    }
    return true;
}

void PuzzlePickScene::initBtns() {
    const float VW = eng::Director::instance().visibleSize().width;
    const auto opens = [this](int n) {
        return [this, n](eng::Widget*, eng::TouchEvent type) { pictureBtnListener(n, type); };
    };

    for (int n = 1; n <= pictureCount; ++n) {
        if (pictureOf(n).kind != pictureKind::book) continue;
        auto* thumb = new eng::Button("puzzle/small/" + std::to_string(n) + ".png");
        thumb->setTag(n);
        thumb->setCallback(opens(n));
        // Odd pictures in the right-hand column, even ones in the left-hand column.
        const int i = n - 1;
        thumb->setPosition(i % 2 == 0 ? 0.75f * VW : 0.25f * VW, kInnerHeight - 300 - 500.0f * (i / 2));
        thumbList->addChild(thumb, 1);
        progressMarks().addPictureMark(thumb, n);
        thumb->runAction(
            new eng::RepeatForever(new eng::Sequence({new eng::RotateTo(1.0, 3), new eng::RotateTo(1.0, -3)})));
    }

    const float labelY = kInnerHeight - 3200;
    auto* special = heading("-Special Puzzle-", 120);
    special->setPosition(VW / 2, labelY);
    thumbList->addChild(special, 1);

    int row = 0;
    for (int n = 1; n <= pictureCount; ++n) {
        if (pictureOf(n).kind != pictureKind::special) continue;
        const std::string image = "puzzle/" + std::to_string(n) + ".png";
        auto* picture = new eng::Button(image, image);
        picture->setTag(n);
        picture->setCallback(opens(n));
        picture->setPosition(VW / 2, labelY - 500 - 750.0f * row++);
        thumbList->addChild(picture, 1);
        progressMarks().addPictureMark(picture, n);
    }
}

void PuzzlePickScene::pictureBtnListener(int n, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    eng::Settings::instance().setInt(settingsKey::puzzleSceneIdx, n);
    eng::Settings::instance().flush();
    soundController().doorOpen();
    navigation::openPicture(n);
}

void PuzzlePickScene::modeBtnListener(eng::Widget* sender, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    if (difficulty >= 0 && difficulty <= 2) {
        difficulty = (difficulty + 1) % 3;
        showModeTitle(static_cast<eng::Button*>(sender), difficulty);
    }
    eng::Settings::instance().setInt(settingsKey::puzzleDifficulty, difficulty);
    eng::Settings::instance().flush();
}

void PuzzlePickScene::homeBtnListener(eng::Widget*, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    soundController().doorOpen();
    navigation::goHomeFromChooser();
}
