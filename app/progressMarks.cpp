// The progress marks: their bit sets in the settings store, the pictures that show them, and the
// hold-to-reset.
#include "app/progressMarks.h"

#include <functional>
#include <string>
#include <utility>

#include "app/screenShape.h"
#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "picture/pictureCatalogue.h"
#include "sound/soundController.h"
#include "story/stageTables.h"

namespace {

// The story's bits: one per stage, then the ending.
const int kEndingBit = stageCount;
const int kStoryBits = (1 << (stageCount + 1)) - 1;
const int kPictureBits = (1 << pictureCount) - 1;
const char* const kPictureKeys[] = {settingsKey::donePictureEasy, settingsKey::donePictureNormal,
                                    settingsKey::donePictureHard};
const char* const kDifficultyTags[] = {"puzzle/mark_1.png", "puzzle/mark_2.png", "puzzle/mark_3.png"};

const double kHoldToReset = 3.0;

bool isDifficulty(int difficulty) { return difficulty >= 0 && difficulty <= 2; }

// The bit set under `key`; a value of the other type, a negative one or one with bits not ours
// (a damaged store) is nothing finished.
int storedBits(const char* key, int valid) {
    const int bits = eng::Settings::instance().getInt(key, 0);
    return (bits & ~valid) == 0 ? bits : 0;
}

bool hasBit(const char* key, int valid, int bit) { return (storedBits(key, valid) >> bit) & 1; }

void setBit(const char* key, int valid, int bit) {
    const int bits = storedBits(key, valid);
    if ((bits >> bit) & 1) return;
    auto& settings = eng::Settings::instance();
    settings.setInt(key, bits | (1 << bit));
    settings.flush();
}

// Shows the store's state on `mark` now and at every frame while the mark runs (a look-up of a few
// keys, so a change shows in the frame after it is stored).
void follow(eng::Node* mark, std::function<void()> show) {
    show();
    mark->schedule([show = std::move(show)](float) { show(); }, 0, "followProgress");
}

void showImage(eng::Sprite* sprite, const std::string& image) {
    if (sprite->imageName() != image) sprite->setTexture(image);
}

}  // namespace

bool progressMarks::isStageDone(int stage) {
    return stage >= 1 && stage <= stageCount && hasBit(settingsKey::doneStory, kStoryBits, stage - 1);
}

bool progressMarks::isStoryDone() { return hasBit(settingsKey::doneStory, kStoryBits, kEndingBit); }

bool progressMarks::isPictureDone(int picture, int difficulty) {
    return picture >= 1 && picture <= pictureCount && isDifficulty(difficulty) &&
           hasBit(kPictureKeys[difficulty], kPictureBits, picture - 1);
}

void progressMarks::markStage(int stage) {
    if (stage >= 1 && stage <= stageCount) setBit(settingsKey::doneStory, kStoryBits, stage - 1);
}

void progressMarks::markStory() { setBit(settingsKey::doneStory, kStoryBits, kEndingBit); }

void progressMarks::markPicture(int picture, int difficulty) {
    if (picture >= 1 && picture <= pictureCount && isDifficulty(difficulty))
        setBit(kPictureKeys[difficulty], kPictureBits, picture - 1);
}

void progressMarks::clearMarks() {
    auto& settings = eng::Settings::instance();
    settings.setInt(settingsKey::doneStory, 0);
    for (const char* key : kPictureKeys) settings.setInt(key, 0);
    settings.flush();
}

void progressMarks::addStageMark(eng::Node* stageButton, int stage) {
    auto* mark = new eng::Sprite("mark_done.png");
    mark->setName("doneMark");
    // On the button's lower right corner, clear of its number, its name and the selected star.
    mark->setPosition(stageButton->contentSize().width - 10, 16);
    stageButton->addChild(mark, 1);
    follow(mark, [mark, stage] { mark->setVisible(progressMarks().isStageDone(stage)); });
}

void progressMarks::addTitleRow(eng::Node* title) {
    const bool fourByThree = isFourByThree(eng::Director::instance().visibleSize());
    // Under the title's second line, which starts further right on a 4:3 screen.
    auto* row = new eng::Node;
    row->setName("progressRow");
    row->setPosition(fourByThree ? 328 : 278, 1205);
    title->addChild(row, 3);
    for (int stage = 1; stage <= stageCount; ++stage) {
        auto* place = new eng::Sprite("splash/mark_slot.png");
        place->setName("stageMark");
        place->setTag(stage);
        place->setPosition(66.0f * (stage - 1), 0);
        row->addChild(place);
        follow(place, [place, stage] {
            showImage(place, progressMarks().isStageDone(stage) ? "mark_done.png" : "splash/mark_slot.png");
        });
    }
    auto* story = new eng::Sprite("splash/mark_story_slot.png");
    story->setName("storyMark");
    story->setPosition(66.0f * stageCount + 14, 0);
    row->addChild(story);
    follow(story, [story] {
        showImage(story, progressMarks().isStoryDone() ? "splash/mark_story.png" : "splash/mark_story_slot.png");
    });
}

void progressMarks::addPictureMark(eng::Node* pictureButton, int picture) {
    auto* mark = new eng::Sprite(kDifficultyTags[0]);
    mark->setName("pictureMark");
    // Across the middle of the picture's lower edge.
    mark->setPosition(pictureButton->contentSize().width / 2, 18);
    pictureButton->addChild(mark, 1);
    follow(mark, [mark, picture] {
        const int difficulty = eng::Settings::instance().getInt(settingsKey::puzzleDifficulty, 0);
        const bool done = progressMarks().isPictureDone(picture, difficulty);
        if (done) showImage(mark, kDifficultyTags[difficulty]);
        mark->setVisible(done);
    });
}

void progressMarks::addModeMark(eng::Node* modeButton) {
    auto* key = new eng::Sprite(kDifficultyTags[0]);
    key->setName("modeMark");
    key->setPosition(modeButton->contentSize().width / 2, 0);
    modeButton->addChild(key, 1);
    follow(key, [key] {
        const int difficulty = eng::Settings::instance().getInt(settingsKey::puzzleDifficulty, 0);
        if (isDifficulty(difficulty)) showImage(key, kDifficultyTags[difficulty]);
        key->setVisible(isDifficulty(difficulty));
    });
}

void progressMarks::addResetButton(eng::Node* options) {
    const float W = eng::Director::instance().visibleSize().width;
    const float y = 100;
    // In the lower right corner, under the credit: the bar to the button's left.
    auto* track = new eng::Sprite("option/reset_track.png");
    track->setName("resetTrack");
    track->setAnchor({0, 0.5f});
    track->setPosition(W - 440, y);
    options->addChild(track, 1);

    auto* fill = new eng::Sprite("option/reset_fill.png");
    fill->setName("resetFill");
    fill->setAnchor({0, 0.5f});
    fill->setPosition(W - 428, y + 2);
    fill->setScaleX(0);
    options->addChild(fill, 1);

    auto* button = new eng::Button("option/reset.png");
    button->setName("resetMarks");
    button->setPosition(W - 100, y);
    // The bar fills while the button is held; full, the marks go. Let go early, it empties again.
    button->setCallback([fill](eng::Widget* sender, eng::TouchEvent type) {
        if (type == eng::TouchEvent::Began) {
            fill->stopAllActions();
            fill->setScaleX(0);
            fill->runAction(new eng::Sequence({new eng::ScaleTo(kHoldToReset, 1, 1), new eng::Call([sender] {
                                                   progressMarks().clearMarks();
                                                   soundController().puzzleClick();
                                                   sender->runAction(new eng::RotateBy(0.5, -360));
                                               })}));
        } else if (type == eng::TouchEvent::Ended || type == eng::TouchEvent::Cancelled) {
            fill->stopAllActions();
            fill->runAction(new eng::ScaleTo(0.25, 0, 1));
        }
    });
    options->addChild(button, 1);
}
