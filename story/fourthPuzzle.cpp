// Story stage four, built from its table.
#include "story/fourthPuzzle.h"

fourthPuzzle::fourthPuzzle() : storyStage(stageTableOf(4)) {}
