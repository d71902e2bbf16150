// Stage three's values and parts.
#include "story/thirdPuzzle.h"

namespace {
const storyStage::stageValues table{3, {255, 193, 12}, 3, "p3/robot.png", "p3_text_k.png", "p3_text_e.png",
                                     false, false, "p3/result.png", {-6, -102}, 4};
}

thirdPuzzle::thirdPuzzle() : storyStage(table) {}

void thirdPuzzle::createPieces(float cx, float cy) {
    addPiece("p3/box.png", cx - 170, 290, cx + 116, cy - 84);
    addPiece("p3/b2.png", cx, 310, cx + 155, cy - 84);
    addPiece("p3/b1.png", cx + 170, 300, cx + 74, cy - 84);
}
