// Stage four's values and parts.
#include "story/fourthPuzzle.h"

namespace {
const storyStage::stageValues table{4, {45, 207, 254}, 5, "p4/robot.png", "p4_text_k.png", "p4_text_e.png",
                                     true, true, "p4/result.png", {-6, -102}, 4};
}

fourthPuzzle::fourthPuzzle() : storyStage(table) {}

void fourthPuzzle::createPieces(float cx, float cy) {
    addPiece("p4/left_foot.png", cx - 380, 320, cx - 129, cy - 438);
    addPiece("p4/back.png", cx - 190, 315, cx - 3, cy - 117);
    addPiece("p4/right_hand.png", cx + 5, 300, cx - 174, cy - 153);
    addPiece("p4/right_foot.png", cx + 200, 320, cx + 125, cy - 438);
    addPiece("p4/left_hand.png", cx + 380, 330, cx + 170, cy - 156);
}
