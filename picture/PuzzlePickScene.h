// The picture chooser: twelve swinging book thumbnails in two columns and the three special pictures
// in one scrolling list, a mode button cycling the difficulty, and a home button.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace eng {
class ScrollView;
}

class PuzzlePickScene : public eng::LayerColor {
public:
    static PuzzlePickScene* create();
    static eng::Scene* createScene();
    bool init() override;

    void initBtns();
    // A picture's button: stores which picture to open and opens it.
    void pictureBtnListener(int n, eng::TouchEvent type);
    void homeBtnListener(eng::Widget* sender, eng::TouchEvent type);
    void modeBtnListener(eng::Widget* sender, eng::TouchEvent type);

private:
    eng::ScrollView* thumbList = nullptr;
    // 0 Easy, 1 Normal, 2 Hard; mirrors the stored "puzzleDifficulty".
    int difficulty = 0;
};
