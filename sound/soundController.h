// Every sound of the game is a named cue here: which file, which language, which audio channel, and
// silence when the child switched sound off. Carries no state that matters; make one where needed.
#pragma once

class soundController {
public:
    soundController() = default;
    ~soundController() = default;

    // Sets the music volume and preloads the catalogue.
    void initAudio();

    void splashSound();
    void gameOpening(int n);
    void puzzleClick();
    void puzzleWrong();
    void puzzleCorrect();
    void startGameBackgroundSound();
    void startGameBackgroundSound2();
    void gameEnding();
    void doorOpen();
    void puzzleNaration(int n);
    void popUp();
    void letsrock();

    // Not gated: they act with sound off too.
    void soundStop();
    void backgroundSoundStop();
    void backgroundSoundPause();
    // Resumes paused music, or plays stopped music again from its start.
    void backgroundSoundResume();

private:
    // Reads the stored language into isKorean and returns it.
    bool readKorean();

    // The stored "kor" as read by the last cue that needed it; scratch only.
    bool isKorean = false;
};
