// Story stage two: six parts to place, two of the four arm and hand parts already drawn in place
// (which two is drawn at random at each set-up); the feet fade out as the robot completes.
#pragma once

#include "story/storyStage.h"

class secondPuzzle : public storyStage {
public:
    secondPuzzle();
    static secondPuzzle* create() { return createLayer<secondPuzzle>(); }
    static eng::Scene* createScene() { return createSceneWith<secondPuzzle>(); }

    int getVariant() const { return variant; }

protected:
    void drawVariant() override;
    int partsVariant() const override { return variant; }
    void decoratePieces() override;
    void onPictureShown() override;

private:
    eng::Sprite* leftFoot = nullptr;
    eng::Sprite* rightFoot = nullptr;
    int variant = 0;
};
