// Story stage one: six parts of the first robot, and the one-time drag tutorial.
#pragma once

#include "story/storyStage.h"

class firstPuzzle : public storyStage {
public:
    firstPuzzle();
    static firstPuzzle* create() { return createLayer<firstPuzzle>(); }
    static eng::Scene* createScene() { return createSceneWith<firstPuzzle>(); }

    // Shows a hand gliding from a part to its place, once per installation, until tapped away.
    void showTutorial();

protected:
    void decoratePieces() override;
    void finishSetUp() override { showTutorial(); }
};
