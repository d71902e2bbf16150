// The scene changes of the game and their transitions, each made once the files of the scene it
// leads to are here (a page fetches the game in groups of files, named as below by its build).
#include "app/navigation.h"

#include <functional>
#include <string>

#include "app/loadingPicture.h"
#include "app/screenShape.h"
#include "app/settingsKeys.h"
#include "engine/app/Application.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/platform/Packages.h"
#include "engine/storage/Settings.h"
#include "front/Splash.h"
#include "front/firstSplash.h"
#include "front/option.h"
#include "picture/PuzzlePickScene.h"
#include "picture/PuzzleScene.h"
#include "picture/pictureCatalogue.h"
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

// The packages of these groups in the stored language (the narration) and the device's (the title's
// buttons).
eng::Packages::Need need(std::vector<std::string> groups) {
    const bool storedKorean = eng::Settings::instance().getBool(settingsKey::kor);
    const bool deviceKorean = eng::Application::instance()->currentLanguage() == eng::Language::Korean;
    return {std::move(groups), {storedKorean ? "ko" : "en", deviceKorean ? "ko" : "en"}};
}

// Makes `move` at once when the scene's files are all here; else `enter` shows the loading picture
// until they are, and the move then leaves it.
void whenHere(const eng::Packages::Need& files, const std::function<void(eng::Scene*)>& enter,
              const std::function<void()>& move) {
    eng::Packages& packages = eng::Packages::instance();
    if (packages.here(files)) {
        move();
        return;
    }
    packages.want(files);
    enter(loadingPicture::createScene(files, move));
}

// A replacing move: into the loading picture with the move's own transition, out of it by a fade.
void replaceWhenHere(const eng::Packages::Need& files, eng::Scene* (*make)(), const eng::Transition& transition) {
    whenHere(
        files, [&](eng::Scene* loading) { replace(loading, transition); },
        [make, here = eng::Packages::instance().here(files), transition] {
            replace(make(), here ? transition : eng::Transition::fade(kChange));
        });
}

// Every screen after the title may show its marks of finished stages (the title's files). The
// chooser shows the special pictures whole.
std::vector<std::string> chooserGroups() {
    std::vector<std::string> groups{"title", "common", "chooser"};
    for (int n = 1; n <= pictureCount; ++n)
        if (pictureOf(n).kind == pictureKind::special) groups.push_back("picture" + std::to_string(n));
    return groups;
}

std::vector<std::string> pictureGroups(int picture) {
    return {"title", "common", "chooser", "picture" + std::to_string(picture)};
}

}  // namespace

void runIntro() {
    auto& director = eng::Director::instance();
    whenHere(
        need({"launch"}), [&](eng::Scene* loading) { director.runWithScene(loading); },
        [] {
            auto& director = eng::Director::instance();
            if (director.runningScene()) replace(firstSplash::createScene(), eng::Transition::fade(kChange));
            else director.runWithScene(firstSplash::createScene());
        });
}

void goToIntro() { replaceWhenHere(need({"launch"}), &firstSplash::createScene, eng::Transition::fade(kChange)); }

namespace {

// The title's files; a 4:3 screen's title has a picture of its own.
eng::Packages::Need titleNeed() {
    std::vector<std::string> groups{"launch", "title"};
    if (isFourByThree(eng::Director::instance().visibleSize())) groups.push_back("tablet");
    return need(std::move(groups));
}

}  // namespace

void goHome() { replaceWhenHere(titleNeed(), &Splash::createScene, eng::Transition::fade(kChange)); }

void goHomeFromChooser() {
    replaceWhenHere(titleNeed(), &Splash::createScene, eng::Transition::slideFromBottom(kChange));
}

void goToStage(int number) {
    if (number < 1 || number > stageCount) return;
    replaceWhenHere(need({"title", "common", "stage" + std::to_string(number)}), stageScenes[number - 1],
                    eng::Transition::fade(kChange));
}

void goToEnding() {
    replaceWhenHere(need({"title", "common", "ending"}), &finish::createScene, eng::Transition::fade(kIntoEnding));
}

// The options go over the stage: the loading picture is pushed in their place and gives way to them.
// They write in the game's font, which the stages' files bring.
void openOptions() {
    auto& director = eng::Director::instance();
    const eng::Packages::Need files = need({"common", "options"});
    whenHere(
        files, [&](eng::Scene* loading) { director.pushScene(loading, eng::Transition::fade(kChange)); },
        [&director, here = eng::Packages::instance().here(files)] {
            if (here) director.pushScene(option::createScene(), eng::Transition::fade(kChange));
            else director.replaceScene(option::createScene(), eng::Transition::fade(kChange));
        });
}

void closeOptions() { eng::Director::instance().popScene(); }

void openChooser() {
    replaceWhenHere(need(chooserGroups()), &PuzzlePickScene::createScene, eng::Transition::slideFromTop(kChange));
}

void returnToChooser(int picture) {
    replaceWhenHere(
        need(chooserGroups()), &PuzzlePickScene::createScene,
        picture % 2 == 1 ? eng::Transition::slideFromLeft(kChange) : eng::Transition::slideFromRight(kChange));
}

void openPicture(int picture) {
    replaceWhenHere(
        need(pictureGroups(picture)), &PuzzleScene::createScene,
        picture % 2 == 1 ? eng::Transition::slideFromRight(kChange) : eng::Transition::slideFromLeft(kChange));
}

void reopenPicture() {
    replaceWhenHere(need(pictureGroups(eng::Settings::instance().getInt(settingsKey::puzzleSceneIdx))),
                    &PuzzleScene::createScene, eng::Transition::slideFromBottom(kChange));
}

}  // namespace navigation
