// Story stage three: three parts on one row of targets.
#pragma once

#include "story/storyStage.h"

class thirdPuzzle : public storyStage {
public:
    thirdPuzzle();
    static thirdPuzzle* create() { return createLayer<thirdPuzzle>(); }
    static eng::Scene* createScene() { return createSceneWith<thirdPuzzle>(); }
};
