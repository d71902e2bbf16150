// Stage five's turning fixed eye.
#include "story/fifthPuzzle.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Sprite.h"

// Builds stage five from its table and keeps its one fixed part turning, 80 degrees out and back
// in each two-second cycle.
fifthPuzzle::fifthPuzzle() : storyStage(stageTableOf(5)) {}

void fifthPuzzle::decoratePieces() {
    // front() needs a non-empty list, so table five must keep its fixed part.
    eng::Sprite* eye = getFixedParts().front();
    eye->runAction(new eng::RepeatForever(
        new eng::Sequence({new eng::RotateBy(0.5, 40), new eng::RotateBy(0.5, 40), new eng::RotateTo(1.0, 0)})));
}
