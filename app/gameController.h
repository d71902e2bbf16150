// The game state the scenes share: parts placed in the current story stage, the stored count of
// story-stage set-ups that paces the interstitials, and the language the current stage was built in.
// One instance, kept by the engine.
#pragma once

class gameController {
public:
    static gameController* getInstance();

    void plusPuzzleCount();
    int getPuzzleCount();
    void initPuzzleCount();
    void setIskor(bool kor);
    bool getIskor();
    // An interstitial at every fifth stage set-up.
    void showAdsRandom();

private:
    gameController();

    int puzzleCount = 0;
    int gameCount = 0;
    // Set by every story stage before anything reads it.
    bool iskor = false;
};
