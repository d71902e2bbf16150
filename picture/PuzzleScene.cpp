// The picture puzzle: set-up and cutting, the drag and the periodic snap, the hint, the completion.
#include "picture/PuzzleScene.h"

#include "app/JniConnector.h"
#include "app/LayerFactory.h"
#include "app/gameFont.h"
#include "app/navigation.h"
#include "app/progressMarks.h"
#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "picture/pictureCatalogue.h"
#include "picture/puzzleBackground.h"
#include "sound/soundController.h"

namespace {

// A piece whose centre comes closer than this to its cell's centre snaps home.
const float kSnapDistance = 50;

// Scales a "puzzle/mask.png" sprite to cover w x h, whatever size the image really has: a mask of
// the wrong size still covers exactly its picture or piece.
void coverWithMask(eng::Sprite* mask, float w, float h) {
    const eng::Size image = mask->contentSize();
    if (image.width > 0 && image.height > 0) mask->setScale(w / image.width, h / image.height);
}

// The stored picture; a value no chooser writes (a damaged file) reads as the first picture, so the
// picture, the grid and the title always agree and no table is read out of range.
int storedSceneIdx() {
    const int n = eng::Settings::instance().getInt(settingsKey::puzzleSceneIdx, 1);
    return n >= 1 && n <= pictureCount ? n : 1;
}

// A black frame of line width 2 round the parent's content, scaling with it.
void addOutline(eng::Node* parent) {
    auto* outline = new eng::DrawNode(2);
    const eng::Size size = parent->contentSize();
    outline->drawRect({0, 0}, {size.width, size.height}, {0, 0, 0, 1});
    parent->addChild(outline, 1);
}

eng::Label* hintLabel(int number, float size) {
    auto* label = eng::Label::withTrueType(std::to_string(number), gameFont, size);
    label->setTextColor({0, 0, 0, 255});
    label->setName("hintLabel");
    label->setVisible(false);
    return label;
}

// White to random tints, as both star effects use them.
void starColours(eng::ParticleSystem* stars) {
    stars->setTexture(eng::Director::instance().textures().get("star.png"));
    stars->setStartColor({1, 1, 1, 1});
    stars->setEndColor({1, 1, 1, 1});
    stars->setStartColorVar({0.5f, 0.5f, 0.5f, 0});
    stars->setEndColorVar({1, 1, 1, 0});
}

}  // namespace

PuzzleScene* PuzzleScene::create() { return createLayer<PuzzleScene>(); }

eng::Scene* PuzzleScene::createScene() { return createSceneWith<PuzzleScene>(); }

bool PuzzleScene::init() {
    if (!initWithColor({255, 255, 255, 255})) return false;
    sceneIdx = storedSceneIdx();
    difficulty = eng::Settings::instance().getInt(settingsKey::puzzleDifficulty, 0);

    const eng::Size visible = eng::Director::instance().visibleSize();
    const float VW = visible.width, VH = visible.height;

    auto* leftArrow = new eng::Button("left_arrow.png", "left_arrow_s.png");
    leftArrow->setPosition(120, VH - 120);
    leftArrow->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { leftArrowListener(sender, type); });
    addChild(leftArrow, 2);

    hintButton = new eng::Button("puzzle/hint.png", "puzzle/hint_s.png", "puzzle/hint_s.png");
    hintButton->setPosition(VW / 2, 300);
    hintButton->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { hintBtnListener(sender, type); });
    addChild(hintButton, 3);

    eng::Sprite* back = puzzleBackground();
    back->setPosition(VW / 2, VH / 2);
    addChild(back, 1);

    settingPuzzleImage();

    runAction(new eng::Sequence({new eng::Delay(1.0), new eng::Call([this] {
                                     schedule([this](float dt) { checkPuzzlePosition(dt); }, 0.1f,
                                              "checkPuzzlePosition");
                                 })}));
    return true;
}

eng::Vec2 PuzzleScene::getPuzzleDivIntWithDiff() const {
    // Book pictures are square and cut square; the special ones are wide and cut wider than high.
    // A difficulty no chooser writes is cut as Normal.
    struct Grid {
        eng::Vec2 easy, normal, hard, other;
    };
    static const Grid book{{3, 3}, {4, 4}, {5, 5}, {4, 4}};
    static const Grid special{{3, 2}, {5, 3}, {8, 5}, {5, 3}};
    const Grid& grid = pictureOf(sceneIdx).kind == pictureKind::book ? book : special;
    switch (difficulty) {
        case 0: return grid.easy;
        case 1: return grid.normal;
        case 2: return grid.hard;
        default: return grid.other;
    }
}

eng::Vec2 PuzzleScene::startPosition(int i) const {
    const int VWi = static_cast<int>(eng::Director::instance().visibleSize().width);
    int x = 0, y = 0;
    switch (i % 4) {
        case 0:
        case 1:
            x = 10 * eng::randomInt(30, 100);
            y = 10 * eng::randomInt(155, 165);
            break;
        case 2:
            x = eng::randomInt(100, VWi / 2 - 200);
            y = eng::randomInt(300, 350);
            break;
        default:
            x = eng::randomInt(VWi / 2 + 200, VWi - 200);
            y = eng::randomInt(300, 350);
            break;
    }
    return {float(x), float(y)};
}

void PuzzleScene::settingPuzzleImage() {
    const eng::Size visible = eng::Director::instance().visibleSize();
    picture = new eng::Sprite("puzzle/" + std::to_string(sceneIdx) + ".png");
    picture->setPosition(visible.width / 2, visible.height / 2);
    addChild(picture, 1);
    const float PW = picture->contentSize().width, PH = picture->contentSize().height;

    auto* overlay = new eng::Sprite("puzzle/mask.png");
    coverWithMask(overlay, PW, PH);
    overlay->setPosition(PW / 2, PH / 2);
    overlay->setOpacity(178);
    picture->addChild(overlay, 0);
    addOutline(picture);

    const eng::Vec2 grid = getPuzzleDivIntWithDiff();
    const int C = static_cast<int>(grid.x), R = static_cast<int>(grid.y);
    pieceCount = C * R;
    const float pw = PW / C, ph = PH / R;

    for (int i = 0; i < C * R; ++i) {
        const int column = i % C, row = i / C;

        // A window onto the picture's own texture: nothing is copied.
        auto* piece = new eng::Sprite(picture->texture(), eng::Rect(column * pw, row * ph, pw, ph));
        piece->setPosition(startPosition(i));
        piece->setUserValue(0);  // the placed mark
        addChild(piece, 2);
        addOutline(piece);
        addTouchEventonSprite(piece);

        eng::Label* number = hintLabel(i + 1, 70);
        number->setPosition(pw / 2, ph / 2);
        number->enableOutline({255, 255, 255, 255}, 5);
        piece->addChild(number, 0);
        pieces.push_back(piece);

        auto* shadow = new eng::Sprite("puzzle/mask.png");
        coverWithMask(shadow, pw, ph);
        shadow->setColor(eng::colors::black);
        shadow->setOpacity(102);
        shadow->setPosition(pw / 2 + 20, ph / 2 - 20);
        shadow->setName("shadow");
        shadow->setVisible(false);
        piece->addChild(shadow, -1);

        auto* cell = new eng::Sprite("none.png");
        const float nw = cell->contentSize().width, nh = cell->contentSize().height;
        cell->setAnchor({0, 1});
        cell->setScale(pw / nw, ph / nh);
        cell->setPosition(column * pw, PH - row * ph);
        picture->addChild(cell, 1);
        addOutline(cell);

        eng::Label* cellNumber = hintLabel(i + 1, 30);
        cellNumber->setPosition(nw / 2, nh / 2);
        cellNumber->setScale(0.5f);
        cell->addChild(cellNumber, 0);
        cells.push_back(cell);
    }
}

void PuzzleScene::addTouchEventonSprite(eng::Sprite* piece) {
    // Not swallowing: every piece under the finger is asked, and pieceHeld lets only the first take it.
    eng::TouchListener listener;
    listener.swallow = false;
    listener.onBegan = [this, piece](eng::Touch& touch) {
        if (pieceHeld || !piece->boundingBox().containsPoint(touch.location)) return false;
        pieceHeld = true;
        piece->setPosition(touch.location);
        piece->setLocalZOrder(3);
        piece->childByName("shadow")->setVisible(true);
        return true;
    };
    listener.onMoved = [piece](eng::Touch& touch) { piece->setPosition(touch.location); };
    auto letGo = [this, piece](eng::Touch&) {
        piece->setLocalZOrder(1);
        piece->childByName("shadow")->setVisible(false);
        pieceHeld = false;
    };
    listener.onEnded = letGo;
    listener.onCancelled = letGo;
    eng::Director::instance().touches().add(std::move(listener), piece);
}

void PuzzleScene::checkPuzzlePosition(float) {
    const size_t n = pieces.size();
    for (size_t i = 0; i < n; ++i) {
        eng::Sprite* piece = pieces[i];
        const eng::Size size = piece->contentSize();
        const eng::Vec2 target = picture->toWorld(cells[i]->position()) + eng::Vec2(size.width / 2, -size.height / 2);
        if (piece->userValue() != 0 || piece->position().distance(target) >= kSnapDistance) continue;
        piece->setPosition(target);
        piece->setUserValue(1);
        piece->setLocalZOrder(1);
        // Its shadow shows while a finger holds it. That finger no longer reaches it, so the next touch
        // may take another piece; a piece snapping while another one is held leaves that hold alone.
        eng::Node* shadow = piece->childByName("shadow");
        if (shadow->isVisible()) pieceHeld = false;
        shadow->setVisible(false);
        eng::Director::instance().touches().removeAllFor(piece);
        ++placedCount;
        soundController().puzzleClick();
        addStarBurst(piece);
    }
    if (placedCount >= pieceCount && picture->childCount() > 0) completePuzzle();
}

void PuzzleScene::addStarBurst(eng::Sprite* piece) {
    auto* burst = new eng::ParticleSystem(eng::ParticlePreset::Explosion);
    starColours(burst);
    burst->setAnchor({0.5f, 0.5f});
    burst->setPosition(piece->contentSize().width / 2, piece->contentSize().height / 2);
    burst->setAutoRemoveOnFinish(true);
    burst->setLife(0.1f);
    burst->setScale(3);
    burst->setTotalParticles(40);
    burst->setDuration(0.2f);
    burst->setSpeed(145);
    piece->addChild(burst, 2);
}

void PuzzleScene::setHintOnPuzzles() {
    const bool show = !hintShown;
    for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i]->childByName("hintLabel")->setVisible(show);
        cells[i]->childByName("hintLabel")->setVisible(show);
    }
    hintShown = show;
}

void PuzzleScene::hintBtnListener(eng::Widget*, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended || hintShown) return;
    setHintOnPuzzles();
    hintButton->setEnabled(false);
    JniConnector::getInstance()->showAds();
    runAction(new eng::Sequence({new eng::Delay(4.0), new eng::Call([this] {
                                     setHintOnPuzzles();
                                     hintButton->setEnabled(true);
                                 })}));
}

void PuzzleScene::leftArrowListener(eng::Widget*, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    soundController().doorOpen();
    navigation::returnToChooser(storedSceneIdx());
}

void PuzzleScene::completePuzzle() {
    // The overlay, the frame and the cells go: the bare picture is the finished image.
    picture->removeAllChildren();
    for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i]->removeFromParent();
        cells[i]->removeFromParent();
    }
    pieces.clear();
    cells.clear();
    picture->setLocalZOrder(3);
    picture->runAction(
        new eng::RepeatForever(new eng::Sequence({new eng::RotateTo(2.0, 5), new eng::RotateTo(2.0, -5)})));
    soundController().popUp();
    showLabelTitle();
    showBtnsOnEnd();
    hintButton->setEnabled(false);
    hintButton->setVisible(false);
    addStarRain();
    unschedule("checkPuzzlePosition");
    progressMarks().markPicture(sceneIdx, difficulty);
}

void PuzzleScene::showLabelTitle() {
    const eng::Size visible = eng::Director::instance().visibleSize();
    auto* title = eng::Label::withTrueType("", gameFont, 90);
    title->setPosition(visible.width / 2, visible.height - 120);
    title->setTextColor({24, 24, 24, 255});
    title->setAlignment(eng::TextAlign::Center);
    title->enableOutline({255, 255, 255, 255}, 5);
    addChild(title, 4);
    const bool korean = eng::Settings::instance().getBool(settingsKey::kor);
    title->setText((korean ? titlesKo : titlesEn)[sceneIdx - 1]);
}

void PuzzleScene::showBtnsOnEnd() {
    const float VW = eng::Director::instance().visibleSize().width;
    auto* replay = new eng::Button("replay.png", "replay_s.png");
    replay->setPosition(VW / 2 - 300, 300);
    replay->setScale(0.6f);
    replay->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { replayBtnListener(sender, type); });
    addChild(replay, 2);
    if (pictureOf(sceneIdx).chainEnd) return;
    auto* next = new eng::Button("next.png", "next_s.png");
    next->setPosition(VW / 2 + 300, 300);
    next->setScale(0.6f);
    next->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { nextBtnListener(sender, type); });
    addChild(next, 2);
}

void PuzzleScene::replayBtnListener(eng::Widget*, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    navigation::reopenPicture();
}

void PuzzleScene::nextBtnListener(eng::Widget*, eng::TouchEvent type) {
    if (type != eng::TouchEvent::Ended) return;
    const int next = nextPicture(sceneIdx);
    eng::Settings::instance().setInt(settingsKey::puzzleSceneIdx, next);
    eng::Settings::instance().flush();
    navigation::reopenPicture();
}

void PuzzleScene::addStarRain() {
    const eng::Size visible = eng::Director::instance().visibleSize();
    auto* rain = new eng::ParticleSystem(eng::ParticlePreset::Rain);
    starColours(rain);
    rain->setAnchor({0.5f, 1});
    rain->setPosition(visible.width / 2, visible.height);
    rain->setOpacity(255);
    rain->setStartSpinVar(10);
    rain->setSpeed(100);
    rain->setStartSize(35);
    rain->setEndSize(35);
    addChild(rain, 4);
}
