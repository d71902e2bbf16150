// Stage two's draw of its two sets of parts, and the vanishing feet.
#include "story/secondPuzzle.h"

#include "engine/actions/Actions.h"
#include "engine/base/Random.h"
#include "engine/scene/Sprite.h"
#include "story/puzzle.h"

secondPuzzle::secondPuzzle() : storyStage(stageTableOf(2)) {}

void secondPuzzle::drawVariant() { variant = eng::randomInt(0, 1); }

void secondPuzzle::decoratePieces() {
    // The feet are the last two pieces of either set.
    leftFoot = getPieces()[4]->getPuzzle();
    rightFoot = getPieces()[5]->getPuzzle();
}

void secondPuzzle::onPictureShown() {
    leftFoot->runAction(new eng::FadeOut(2.0));
    rightFoot->runAction(new eng::FadeOut(2.0));
}
