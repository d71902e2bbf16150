// The title screen: the game's home, with the start button to the story, the opening button that
// replays the intro and the picture-puzzle button.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

class Splash : public eng::Layer {
public:
    static Splash* create();
    static eng::Scene* createScene();

    bool init() override;

    void goToGameBtnListener(eng::Widget* sender, eng::TouchEvent type);
};
