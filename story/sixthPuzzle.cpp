// Stage six's values, its fixed body and its parts.
#include "story/sixthPuzzle.h"

namespace {
const storyStage::stageValues table{6, {217, 111, 247}, 5, "p6/robot.png", "p6_text_k.png", "p6_text_e.png",
                                     true, false, "p6/result.png", {0, 5}, 4};
}

sixthPuzzle::sixthPuzzle() : storyStage(table) {}

void sixthPuzzle::createPieces(float cx, float cy) {
    addPiece("p6/left_arm.png", cx + 380, cy + 360, cx - 237, cy - 9);
    addPiece("p6/right_arm.png", cx - 60, cy - 640, cx + 233, cy - 9);
    addFixedPart("p6/result_body.png", cx - 20, cy - 30);
    addPiece("p6/face.png", cx - 330, cy - 590, cx, cy + 275);
    addPiece("p6/head.png", cx - 400, cy + 390, cx, cy + 400);
    addPiece("p6/leg.png", cx + 270, cy - 600, cx, cy - 360);
}
