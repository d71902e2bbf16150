// Story stage six: the body already in place, arms, face, head and leg to add; its next button
// leads to the ending.
#pragma once

#include "story/storyStage.h"

class sixthPuzzle : public storyStage {
public:
    sixthPuzzle();
    static sixthPuzzle* create() { return createLayer<sixthPuzzle>(); }
    static eng::Scene* createScene() { return createSceneWith<sixthPuzzle>(); }
};
