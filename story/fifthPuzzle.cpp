// Stage five's values, its turning fixed eye and its parts.
#include "story/fifthPuzzle.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Sprite.h"

namespace {
const storyStage::stageValues table{5, {254, 237, 145}, 3, "p5/robot.png", "p5_text_k.png", "p5_text_e.png",
                                     true, true, "p5/result.png", {0, 128}, 4};
}

fifthPuzzle::fifthPuzzle() : storyStage(table) {}

void fifthPuzzle::createPieces(float cx, float cy) {
    eng::Sprite* eye = addFixedPart("p5/eye.png", cx - 156, cy + 146);
    eye->runAction(new eng::RepeatForever(
        new eng::Sequence({new eng::RotateBy(0.5, 40), new eng::RotateBy(0.5, 40), new eng::RotateTo(1.0, 0)})));
    addPiece("p5/eye.png", cx - 380, 380, cx + 156, cy + 146);
    addPiece("p5/head.png", cx + 100, 550, cx + 12, cy + 305.5f);
    addPiece("p5/mouth.png", cx + 100, 350, cx, cy - 39);
}
