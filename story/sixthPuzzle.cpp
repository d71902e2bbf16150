// Story stage six, built from its table.
#include "story/sixthPuzzle.h"

sixthPuzzle::sixthPuzzle() : storyStage(stageTableOf(6)) {}
