// The progress marks: what a child has finished, kept in the settings store under keys of our own
// beside the game's (app/settingsKeys.h), and the marks that show it. A finished story stage gets a
// done sticker on its menu button; the title shows a row of six places and the whole story's star;
// the chooser tags each picture finished at the difficulty it shows with that difficulty's stars;
// the options screen has a parent's reset that acts only when held for three seconds.
//
// A stored value that is not one of our bit sets reads as nothing finished for its key. The marks on
// screen follow the store while they run, so a stage just finished, a change of difficulty or a
// reset shows without the screen being rebuilt. No state of its own: made wherever it is needed.
#pragma once

namespace eng {
class Node;
}

class progressMarks {
public:
    bool isStageDone(int stage);
    bool isStoryDone();
    // `difficulty` 0 Easy, 1 Normal, 2 Hard.
    bool isPictureDone(int picture, int difficulty);

    // Stored and flushed when new; values outside the game's ranges mark nothing.
    void markStage(int stage);
    void markStory();
    void markPicture(int picture, int difficulty);
    void clearMarks();

    // A stage button of the menu bar: its done sticker.
    void addStageMark(eng::Node* stageButton, int stage);
    // The title layer: the row of six stage places and the whole story's star.
    void addTitleRow(eng::Node* title);
    // A picture button of the chooser: its tag for the stored difficulty.
    void addPictureMark(eng::Node* pictureButton, int picture);
    // The chooser's mode button: the stored difficulty's stars, the key to the pictures' tags.
    void addModeMark(eng::Node* modeButton);
    // The options layer: the reset button and the bar that fills while it is held.
    void addResetButton(eng::Node* options);
};
