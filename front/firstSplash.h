// The intro that opens every launch: a twinkling night sky, a shaking space monster with three
// narrated lines, the Earth gliding in, then the title. Its set-up also writes the first-start
// defaults and preloads the sound catalogue.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "sound/soundController.h"

class firstSplash : public eng::LayerColor {
public:
    static firstSplash* create();
    static eng::Scene* createScene();

    bool init() override;

    void checkFirstAppStart();
    void moveEarth();
    void sound1func();
    void sound2func();
    void sound3func();
    void goSplash();
    void skipBtnListener(eng::Widget* sender, eng::TouchEvent type);

private:
    eng::Sprite* monster = nullptr;
    eng::Sprite* earth = nullptr;
    soundController audio;
};
