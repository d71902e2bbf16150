// The menu bar of a story stage (animated bar, home, options, a strip of six stage buttons with
// arrows) and its result pop-up (reward picture on spinning glows, replay and next).
#pragma once

#include <array>
#include <functional>

#include "engine/ui/Widget.h"
#include "story/stageTables.h"

namespace eng {
class Button;
class Layout;
class ScrollView;
class Sprite;
}  // namespace eng

class menuController {
public:
    explicit menuController(int stage);

    eng::Layout* getMenuLayout() const { return menuLayout; }
    eng::Layout* getResultLayout() const { return resultLayout; }
    void setScrollViewPosition();
    void popUpResultLayout();
    // The pop-up's buttons: this stage again; the following stage, or the ending after the sixth.
    void replay();
    void next();

private:
    void createMenuLayout(bool kor);
    void createResultLayout(bool kor);
    eng::Button* addBarButton(const char* normal, const char* pressed, eng::Vec2 position, int tag,
                              std::function<void()> action);

    int stage;
    eng::Layout* menuLayout = nullptr;
    eng::Sprite* menuBack = nullptr;
    eng::ScrollView* scrollView = nullptr;
    std::array<eng::Button*, stageCount> stageButtons{};
    eng::Button* leftArrow = nullptr;
    eng::Button* rightArrow = nullptr;
    eng::Button* homeBtn = nullptr;
    eng::Button* optionBtn = nullptr;
    eng::Layout* resultLayout = nullptr;
    eng::Size visible;
};
