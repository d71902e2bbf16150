// The ending: a wide picture pans while the ending music and narration play, then gives way to a
// drifting second picture and a pulsing go-home button.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace eng {
class Button;
}

class finish : public eng::Layer {
public:
    static finish* create();
    static eng::Scene* createScene();
    bool init() override;

    void showBtn();
    void delayedMusicStart(float);
    void goHomeBtnListener(eng::Widget* sender, eng::TouchEvent type);

private:
    eng::Button* goHomeBtn = nullptr;
};
