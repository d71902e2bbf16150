// Stage one's values, parts and tutorial.
#include "story/firstPuzzle.h"

#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Layout.h"
#include "story/puzzle.h"

namespace {
const storyStage::stageValues table{1, {60, 180, 118}, 6, "p1/robot.png", "p1_text_k.png", "p1_text_e.png",
                                     false, true, "p1/result.png", {-3, -102}, 5};
}

firstPuzzle::firstPuzzle() : storyStage(table) {}

void firstPuzzle::createPieces(float cx, float cy) {
    addPiece("p1/left_leg.png", cx - 350, 290, cx - 126, cy - 336);
    addPiece("p1/right_leg.png", cx - 180, 280, cx + 128, cy - 336);
    addPiece("p1/middle_leg.png", cx + 50, 260, cx, cy - 192);
    addPiece("p1/backbone.png", cx - 450, cy + 270, cx + 3, cy + 51);
    addPiece("p1/left_arm.png", cx + 365, cy + 320, cx - 168, cy - 15);
    puzzle* rightArm = addPiece("p1/right_arm.png", cx + 355, 330, cx + 167, cy - 15);
    rightArm->getPuzzle()->setName("tuto_pz");
    rightArm->getPartnerPuzzle()->setName("tuto_partner_pz");
}

void firstPuzzle::showTutorial() {
    eng::Settings& settings = eng::Settings::instance();
    if (settings.getBool(settingsKey::tutorial)) return;
    settings.setBool(settingsKey::tutorial, true);
    settings.flush();

    auto* panel = new eng::Layout();
    panel->setName("tutoLayout");
    panel->setContentSize(eng::Director::instance().visibleSize());
    panel->setPosition(0, 0);
    panel->setBackgroundColorType(eng::Layout::Background::Solid);
    panel->setBackgroundColor(eng::colors::black);
    panel->setBackgroundColorOpacity(51);
    panel->setTouchEnabled(true);
    panel->setCallback([this](eng::Widget*, eng::TouchEvent type) {
        if (type != eng::TouchEvent::Ended) return;
        if (eng::Node* shown = childByName("tutoLayout")) shown->removeFromParent();
    });
    addChild(panel, 9);

    auto* hand = new eng::Sprite("hand.png");
    const eng::Vec2 from = childByName("tuto_pz")->position();
    const eng::Vec2 to = childByName("tuto_partner_pz")->position();
    hand->setAnchor(eng::Vec2(0.5f, 1.0f));
    hand->setPosition(from);
    panel->addChild(hand, 1);
    hand->runAction(new eng::RepeatForever(new eng::Sequence(
        {new eng::EaseIn(new eng::MoveTo(1.0, to), 5.0f), new eng::Delay(0.5), new eng::Place(from)})));

    auto* line = new eng::Sprite("line.png");
    line->setAnchor(eng::Vec2(1.0f, 0.0f));
    line->setPosition(from.x - 50, from.y + 50);
    panel->addChild(line, 0);
    line->setRotation(-9);
}
