// Stage one's tutorial, and the part it shows.
#include "story/firstPuzzle.h"

#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Layout.h"
#include "story/puzzle.h"

// Builds stage one from its table and lays a drag tutorial over it the first time the stage is set
// up. decoratePieces names the last piece and its target, and showTutorial, called from
// finishSetUp, looks both up by those names, so the naming has to come first. A stored flag keeps
// the tutorial from showing again.
firstPuzzle::firstPuzzle() : storyStage(stageTableOf(1)) {}

void firstPuzzle::decoratePieces() {
    // The tutorial's hand shows the right arm, the last piece, the way to its place.
    puzzle* rightArm = getPieces().back().get();
    rightArm->getPuzzle()->setName("tuto_pz");
    rightArm->getPartnerPuzzle()->setName("tuto_partner_pz");
}

void firstPuzzle::showTutorial() {
    eng::Settings& settings = eng::Settings::instance();
    if (settings.getBool(settingsKey::tutorial)) return;
    // The flag is stored before anything is drawn, so the tutorial counts as seen even if the app
    // closes before the tap.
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
        // The panel is looked up by name at the moment of the tap, so a second tap after its
        // removal finds nothing and does no harm.
        if (eng::Node* shown = childByName("tutoLayout")) shown->removeFromParent();
    });
    addChild(panel, 9);

    auto* hand = new eng::Sprite("hand.png");
    const eng::Vec2 from = childByName("tuto_pz")->position();
    const eng::Vec2 to = childByName("tuto_partner_pz")->position();
    hand->setAnchor(eng::Vec2(0.5f, 1.0f));
    hand->setPosition(from);
    // The hand and the line are children of the panel, so removing the panel takes them away too.
    panel->addChild(hand, 1);
    // One cycle lasts 1.5 s: a glide that starts slowly and speeds up, half a second at the
    // target, then an instant jump back to the start.
    hand->runAction(new eng::RepeatForever(new eng::Sequence(
        {new eng::EaseIn(new eng::MoveTo(1.0, to), 5.0f), new eng::Delay(0.5), new eng::Place(from)})));

    auto* line = new eng::Sprite("line.png");
    // The line's bottom right corner is its anchor, placed 50 left of and 50 above the part's
    // position.
    line->setAnchor(eng::Vec2(1.0f, 0.0f));
    line->setPosition(from.x - 50, from.y + 50);
    panel->addChild(line, 0);
    line->setRotation(-9);
}
