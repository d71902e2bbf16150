// Story stage three, built from its table.
#include "story/thirdPuzzle.h"

thirdPuzzle::thirdPuzzle() : storyStage(stageTableOf(3)) {}
