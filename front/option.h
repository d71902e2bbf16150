// The options scene, pushed over a story stage: sound on or off, Korean or English, a short story
// description in the chosen language and the credit.
#pragma once

#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"

class option : public eng::LayerColor {
public:
    static option* create();
    static eng::Scene* createScene();

    bool init() override;

    void soundBtnsListener(eng::Widget* sender, eng::TouchEvent type);
    void langBtnsListener(eng::Widget* sender, eng::TouchEvent type);
    void descLabelSetting();
    void backBtnsListener(eng::Widget* sender, eng::TouchEvent type);

private:
    // A language button with its name on it, showing "option/btn_s.jpg" when selected.
    eng::Button* createLangBtn(const std::string& text, bool selected, eng::Vec2 position, int tag);

    eng::Button* soundBtn = nullptr;
    eng::Button* korBtn = nullptr;
    eng::Button* engBtn = nullptr;
    eng::Label* descLabel = nullptr;
    eng::Button* backBtn = nullptr;
};
