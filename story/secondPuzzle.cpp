// Stage two's values, its two variants of parts, and the vanishing feet.
#include "story/secondPuzzle.h"

#include "engine/actions/Actions.h"
#include "engine/base/Random.h"
#include "engine/scene/Sprite.h"
#include "story/puzzle.h"

namespace {
const storyStage::stageValues table{2, {204, 82, 43}, 6, "p2/robot.png", "p2_text_k.png", "p2_text_e.png",
                                     false, true, "p2/result.png", {-6, -102}, 4};
}

secondPuzzle::secondPuzzle() : storyStage(table) {}

void secondPuzzle::drawVariant() { variant = eng::randomInt(0, 1); }

void secondPuzzle::createPieces(float cx, float cy) {
    if (variant == 0) {
        addPiece("p2/left_arm.png", cx - 350, 350, cx - 174, cy + 92);
        addPiece("p2/right_hand.png", cx - 140, 300, cx + 257, cy - 72);
        addFixedPart("p2/right_arm.png", cx + 179, cy + 92);
        addFixedPart("p2/left_hand.png", cx - 255, cy - 72);
    } else {
        addPiece("p2/right_arm.png", cx - 350, 310, cx + 179, cy + 92);
        addPiece("p2/left_hand.png", cx - 140, 310, cx - 255, cy - 72);
        addFixedPart("p2/left_arm.png", cx - 174, cy + 92);
        addFixedPart("p2/right_hand.png", cx + 257, cy - 72);
    }
    addPiece("p2/middle.png", cx + 90, 300, cx - 3, cy - 213);
    addPiece("p2/neck.png", cx + 330, 310, cx + 3, cy + 155);
    leftFoot = addPiece("p2/left_foot.png", cx - 388, cy + 410, cx - 120, cy - 405)->getPuzzle();
    rightFoot = addPiece("p2/right_foot.png", cx + 378, cy + 380, cx + 135, cy - 440)->getPuzzle();
}

void secondPuzzle::onPictureShown() {
    leftFoot->runAction(new eng::FadeOut(2.0));
    rightFoot->runAction(new eng::FadeOut(2.0));
}
