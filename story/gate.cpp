// The door's overlay, its card, and the one opening.
#include "story/gate.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Layout.h"
#include "sound/soundController.h"

// Covers a stage with a dark overlay carrying a card, and takes it away once. This method must run
// first, since addEvent and createLetter both attach to the layout it makes, and setImage must
// precede createLetter, which loads the picture. A tap and the 5 s timer started here both lead to
// deleteLayout, which lets the first of them through and needs the card to exist by then. After a
// one-second fade, removeLayout detaches the overlay.
void gate::createBackGr() {
    const eng::Size visible = eng::Director::instance().visibleSize();
    backGround = new eng::Layout();
    backGround->setAnchor(eng::Vec2(0, 0));
    backGround->setPosition(0, 0);
    backGround->setContentSize(visible);
    backGround->setBackgroundColorType(eng::Layout::Background::Solid);
    backGround->setBackgroundColor(eng::colors::black);
    backGround->setBackgroundColorOpacity(191);
    backGround->setLocalZOrder(10);
    backGround->runAction(new eng::Sequence({new eng::Delay(5.0), new eng::Call([this] { deleteLayout(); })}));
}

void gate::addEvent() {
    eng::TouchListener listener;
    listener.swallow = true;
    // Claiming each touch here, with swallow set, is what keeps it from reaching the stage
    // underneath.
    listener.onBegan = [](eng::Touch&) { return true; };
    listener.onMoved = [](eng::Touch&) {};
    listener.onEnded = [this](eng::Touch&) { deleteLayout(); };
    listener.onCancelled = [](eng::Touch&) {};
    // The listener is registered under backGround, the same key deleteLayout uses to remove it.
    eng::Director::instance().touches().add(std::move(listener), backGround);
}

void gate::createLetter(int stage) {
    const eng::Size visible = eng::Director::instance().visibleSize();
    letter = new eng::Sprite(letterImage);
    // Anchored at its top middle and placed on the top edge, the card hangs down into the screen.
    letter->setAnchor(eng::Vec2(0.5f, 1.0f));
    letterPosition = eng::Vec2(visible.width / 2, visible.height);
    letter->setPosition(letterPosition);
    backGround->addChild(letter, 1);
    soundController().puzzleNaration(stage);
}

void gate::deleteLayout() {
    // A tap shortly before the automatic opening would otherwise open the door a second time.
    if (isOpening) return;
    // The flag is never reset, so one gate object opens once.
    isOpening = true;
    const eng::Size visible = eng::Director::instance().visibleSize();
    // The card's top ends 600 above the screen, which clears a card up to 600 tall. The easing
    // makes it dip slightly before it flies up.
    letter->runAction(new eng::EaseBackIn(new eng::MoveTo(1.0, eng::Vec2(visible.width / 2, visible.height + 600))));
    soundController().doorOpen();
    // From here the overlay no longer holds touches back, although it is still fading for another
    // second.
    eng::Director::instance().touches().removeAllFor(backGround);
    backGround->runAction(new eng::Sequence({new eng::FadeOut(1.0), new eng::Call([this] { removeLayout(); })}));
}

void gate::removeLayout() { backGround->removeFromParent(); }
