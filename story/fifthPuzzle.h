// Story stage five: a turning eye already in place, and three parts of the head to add.
#pragma once

#include "story/storyStage.h"

class fifthPuzzle : public storyStage {
public:
    fifthPuzzle();
    static fifthPuzzle* create() { return createLayer<fifthPuzzle>(); }
    static eng::Scene* createScene() { return createSceneWith<fifthPuzzle>(); }

protected:
    void decoratePieces() override;
};
