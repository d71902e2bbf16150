// Story stage four: five parts, feet, hands and back.
#pragma once

#include "story/storyStage.h"

class fourthPuzzle : public storyStage {
public:
    fourthPuzzle();
    static fourthPuzzle* create() { return createLayer<fourthPuzzle>(); }
    static eng::Scene* createScene() { return createSceneWith<fourthPuzzle>(); }
};
