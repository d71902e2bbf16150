// Dragging, snapping and the wrong-drop return of one robot part.
#include "story/puzzle.h"

#include "app/gameController.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/events/Touch.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "sound/soundController.h"

// Lets a finger drag one robot part and either fixes it on its target or sends it home. The
// constructor makes the part and its target, but nothing reacts to touch until addEvent is called.
// touchBegan claims the touch and starts a wobble, touchMoved follows the finger and calls place
// on reaching the target, and touchEnded undoes a drag that was not placed. isPlaced makes placing
// final, and isDragging makes moves count only while the part is held.
puzzle::puzzle(float x, float y, float targetX, float targetY, std::string imageName_, int)
    : sprite(new eng::Sprite(imageName_)), imageName(std::move(imageName_)) {
    // createPartner sizes the target from naturalSize, so this must be set before that call.
    naturalSize = sprite->contentSize();
    sprite->setPosition(x, y);
    sprite->setScale(0.9f);
    sprite->setLocalZOrder(3);
    startPosition = eng::Vec2(x, y);
    createPartner(eng::Vec2(targetX, targetY));
}

void puzzle::createPartner(eng::Vec2 point) { target = std::make_unique<partner>(point, naturalSize); }

// The callbacks capture this, so the object must outlive its listener. A cancelled touch is
// treated like a release, so an interrupted drag also sends the part home.
void puzzle::addEvent() {
    eng::TouchListener listener;
    listener.swallow = true;
    listener.onBegan = [this](eng::Touch& touch) { return touchBegan(touch); };
    listener.onMoved = [this](eng::Touch& touch) { touchMoved(touch); };
    listener.onEnded = [this](eng::Touch& touch) { touchEnded(touch); };
    listener.onCancelled = [this](eng::Touch& touch) { touchEnded(touch); };
    eng::Director::instance().touches().add(std::move(listener), sprite);
}

// Tests against the box saved by the latest touchBegan, not the sprite's present one.
bool puzzle::compareLocation(eng::Vec2 point) const { return pieceRect.containsPoint(point); }

bool puzzle::touchBegan(eng::Touch& touch) {
    pieceRect = sprite->boundingBox();
    targetRect = getPartnerPuzzle()->boundingBox();
    // Returning false leaves the touch unclaimed, so it can go on to another part.
    if (isPlaced || !compareLocation(touch.location)) return false;
    isDragging = true;
    // A second finger taking the part over replaces the first finger's wobble rather than adding one.
    sprite->stopAction(wobbleAction);
    wobbleAction = sprite->runAction(
        new eng::RepeatForever(new eng::Sequence({new eng::RotateTo(0.3, 10), new eng::RotateTo(0.6, -20)})));
    // Depth 4 lifts the held part over the others, which rest at 3.
    sprite->setLocalZOrder(4);
    sprite->setScale(1.1f);
    return true;
}

void puzzle::touchMoved(eng::Touch& touch) {
    // Only the touch that holds the part moves it: a finger left over after another finger let go
    // of the part is ignored.
    if (!isDragging) return;
    sprite->setPosition(touch.location);
    targetRect = getPartnerPuzzle()->boundingBox();
    if (targetRect.containsPoint(touch.location)) place();
}

// Setting the flag and removing the listener ensure the part is counted once and cannot be dragged
// again.
void puzzle::place() {
    isPlaced = true;
    gameController::getInstance()->plusPuzzleCount();
    eng::Director::instance().touches().removeAllFor(sprite);
    sprite->setPosition(getPartnerPuzzle()->position());
    // The wobble can stop at any angle, so this turns the part upright over 0.1 s.
    sprite->runAction(new eng::RotateTo(0.1, 0));
    sprite->stopAction(wobbleAction);
    wobbleAction = nullptr;
    sprite->setScale(1.0f);
    sprite->setLocalZOrder(3);
    soundController().puzzleCorrect();
    burstStars();
}

void puzzle::burstStars() {
    auto* burst = new eng::ParticleSystem(eng::ParticlePreset::Explosion);
    // A negative depth on a child draws the stars behind the part.
    burst->setLocalZOrder(-1);
    burst->setTexture(eng::Director::instance().textures().get("star.png"));
    burst->setAnchor(eng::Vec2(0.5f, 0.5f));
    const eng::Size size = sprite->contentSize();
    // A child's position is measured from its parent's corner, so half the size is the part's
    // centre.
    burst->setPosition(size.width / 2, size.height / 2);
    burst->setLife(0.5f);
    burst->setScale(4.0f);
    burst->setTotalParticles(50);
    burst->setDuration(0.4f);
    burst->setStartColor({1, 1, 1, 1});
    burst->setEndColor({1, 1, 1, 1});
    burst->setStartColorVar({0.5f, 0.5f, 0.5f, 0});
    burst->setEndColorVar({1, 1, 1, 0});
    burst->setSpeed(45);
    burst->setSpeedVar(45);
    sprite->addChild(burst);
}

void puzzle::touchEnded(eng::Touch&) {
    // A release that follows a snap must not send the placed part back or play the wrong-drop
    // sound.
    if (!isPlaced) {
        sprite->setScale(0.9f);
        sprite->setPosition(startPosition);
        soundController().puzzleWrong();
        sprite->setRotation(0);
        sprite->stopAction(wobbleAction);
        wobbleAction = nullptr;
        sprite->setLocalZOrder(3);
    }
    isDragging = false;
}
