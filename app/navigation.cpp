// The scene changes of the game and their transitions.
#include "app/navigation.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "front/Splash.h"
#include "front/firstSplash.h"
#include "front/option.h"
#include "picture/PuzzlePickScene.h"
#include "picture/PuzzleScene.h"
#include "story/fifthPuzzle.h"
#include "story/finish.h"
#include "story/firstPuzzle.h"
#include "story/fourthPuzzle.h"
#include "story/secondPuzzle.h"
#include "story/sixthPuzzle.h"
#include "story/stageTables.h"
#include "story/thirdPuzzle.h"

namespace navigation {

namespace {

constexpr double kChange = 0.5;  // every change but the one into the ending
constexpr double kIntoEnding = 2.5;

// Order matters: stage n sits at index n - 1, so goToStage(3) calls thirdPuzzle::createScene.
// Raising stageCount without adding an entry would leave a null pointer here that goToStage would
// call.
eng::Scene* (*const stageScenes[stageCount])() = {&firstPuzzle::createScene, &secondPuzzle::createScene,
                                                  &thirdPuzzle::createScene, &fourthPuzzle::createScene,
                                                  &fifthPuzzle::createScene, &sixthPuzzle::createScene};

void replace(eng::Scene* scene, const eng::Transition& transition) {
    eng::Director::instance().replaceScene(scene, transition);
}

}  // namespace

// The first scene has nothing to replace, so it starts without a transition.
void runIntro() { eng::Director::instance().runWithScene(firstSplash::createScene()); }

void goToIntro() { replace(firstSplash::createScene(), eng::Transition::fade(kChange)); }

void goHome() { replace(Splash::createScene(), eng::Transition::fade(kChange)); }

void goHomeFromChooser() { replace(Splash::createScene(), eng::Transition::slideFromBottom(kChange)); }

void goToStage(int number) {
    // Guards the table index: 0 would read before the first entry. A number out of range leaves
    // the current screen as it is.
    if (number < 1 || number > stageCount) return;
    replace(stageScenes[number - 1](), eng::Transition::fade(kChange));
}

void goToEnding() { replace(finish::createScene(), eng::Transition::fade(kIntoEnding)); }

// Pushed, not replaced, so the stage stays underneath with its progress until closeOptions pops
// back to it.
void openOptions() { eng::Director::instance().pushScene(option::createScene(), eng::Transition::fade(kChange)); }

void closeOptions() { eng::Director::instance().popScene(); }

void openChooser() { replace(PuzzlePickScene::createScene(), eng::Transition::slideFromTop(kChange)); }

void returnToChooser(int picture) {
    // Mirrors openPicture: picture 3 came in from the right, so the chooser comes back from the
    // left; picture 4 does the opposite.
    replace(PuzzlePickScene::createScene(),
            picture % 2 == 1 ? eng::Transition::slideFromLeft(kChange) : eng::Transition::slideFromRight(kChange));
}

void openPicture(int picture) {
    // The number only picks the side. createScene takes no argument, so the picture to show must
    // be stored under puzzleSceneIdx before this call.
    replace(PuzzleScene::createScene(),
            picture % 2 == 1 ? eng::Transition::slideFromRight(kChange) : eng::Transition::slideFromLeft(kChange));
}

void reopenPicture() { replace(PuzzleScene::createScene(), eng::Transition::slideFromBottom(kChange)); }

}  // namespace navigation
