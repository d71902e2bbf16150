// Set-up, completion and language rebuild of a story stage.
#include "story/storyStage.h"

#include "app/JniConnector.h"
#include "app/gameController.h"
#include "app/navigation.h"
#include "app/progressMarks.h"
#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Layout.h"
#include "sound/soundController.h"
#include "story/gate.h"
#include "story/menuController.h"
#include "story/puzzle.h"

storyStage::storyStage(const stageTable& values_) : values(values_) {}

storyStage::~storyStage() = default;

bool storyStage::init() {
    if (!initWithColor(eng::Color4B{values.colour.r, values.colour.g, values.colour.b, 255})) return false;
    gameController::getInstance()->showAdsRandom();
    JniConnector::getInstance()->setSceneLevel(values.number);
    soundController().soundStop();
    endingCount = values.endingCount;
    drawVariant();
    gameController::getInstance()->initPuzzleCount();
    gameController::getInstance()->setIskor(eng::Settings::instance().getBool(settingsKey::kor));
    schedule([this](float dt) { checkEnding(dt); }, 0.5f, "checkEnding");

    const eng::Size visible = eng::Director::instance().visibleSize();
    const eng::Vec2 origin = eng::Director::instance().visibleOrigin();
    const float cx = visible.width / 2, cy = visible.height / 2;

    auto* outline = new eng::Sprite(values.outline);
    outline->setPosition(origin.x + cx + outlineOffset.x, origin.y + cy + outlineOffset.y);
    addChild(outline, 2);

    if (values.menuBeforeDoor) {
        createMenu();
        createDoor();
    } else {
        createDoor();
        createMenu();
    }

    createPieces(cx, cy);
    schedule([this](float dt) { checkLanguageChange(dt); }, 0.5f, "checkLanguageChange");
    finishSetUp();
    return true;
}

void storyStage::createDoor() {
    door = std::make_unique<gate>();
    door->createBackGr();
    door->addEvent();
    addChild(door->getBackGround());
    door->setImage(eng::Settings::instance().getBool(settingsKey::kor) ? values.cardKorean : values.cardEnglish);
    door->createLetter(values.number);
}

void storyStage::createMenu() {
    stageMenu = std::make_unique<menuController>(values.number);
    addChild(stageMenu->getMenuLayout(), 1);
    addChild(stageMenu->getResultLayout(), -1);
}

void storyStage::createPieces(float cx, float cy) {
    for (const partPlace& part : values.variants[partsVariant()]) {
        if (part.fixed) {
            addFixedPart(part.image, cx + part.at.x, cy + part.at.y);
        } else {
            const float startY = part.start.fromCentre ? cy + part.start.offset.y : part.start.offset.y;
            addPiece(part.image, cx + part.start.offset.x, startY, cx + part.at.x, cy + part.at.y);
        }
    }
    decoratePieces();
}

void storyStage::addPiece(const std::string& image, float startX, float startY, float targetX, float targetY) {
    pieces.push_back(std::make_unique<puzzle>(startX, startY, targetX, targetY, image, 1));
    puzzle* piece = pieces.back().get();
    piece->addEvent();
    addChild(piece->getPuzzle());
    addChild(piece->getPartnerPuzzle());
}

void storyStage::addFixedPart(const std::string& image, float x, float y) {
    auto* part = new eng::Sprite(image);
    part->setPosition(x, y);
    addChild(part, 3);
    fixedParts.push_back(part);
}

void storyStage::checkEnding(float) {
    if (gameController::getInstance()->getPuzzleCount() != endingCount) return;
    if (values.logsEnding) eng::logDebug("Ending!");
    unschedule("checkEnding");
    progressMarks().markStage(values.number);
    scheduleOnce([this](float dt) { showCompleteSprite(dt); }, 0.5f, "showCompleteSprite");
    scheduleOnce([this](float dt) { showEndingPopUp(dt); }, 3.5f, "showEndingPopUp");
}

void storyStage::showCompleteSprite(float) {
    const eng::Size visible = eng::Director::instance().visibleSize();
    const eng::Vec2 origin = eng::Director::instance().visibleOrigin();
    const float cx = visible.width / 2, cy = visible.height / 2;

    auto* picture = new eng::Sprite(values.picture);
    picture->setPosition(cx + values.pictureOffset.x, cy + values.pictureOffset.y);
    picture->setLocalZOrder(values.pictureZ);
    picture->setOpacity(0);
    addChild(picture);
    picture->runAction(new eng::FadeIn(2.0));
    onPictureShown();

    auto* fire = new eng::ParticleSystem(eng::ParticlePreset::Fire);
    fire->setLocalZOrder(1);
    fire->setTexture(eng::Director::instance().textures().get("fire.png"));
    fire->setAnchor(eng::Vec2(0.5f, 0.5f));
    fire->setPosition(origin.x + cx + outlineOffset.x, origin.y + cy + outlineOffset.y);
    fire->setScale(8.0f);
    fire->setSpeed(60);
    fire->setSpeedVar(100);
    fire->setLife(1.0f);
    addChild(fire);
}

void storyStage::showEndingPopUp(float) { stageMenu->popUpResultLayout(); }

void storyStage::checkLanguageChange(float) {
    if (eng::Settings::instance().getBool(settingsKey::kor) == gameController::getInstance()->getIskor()) return;
    navigation::goToStage(values.number);
    unschedule("checkLanguageChange");
}
