// The picture puzzle: one picture as the board, the same picture cut into a grid of pieces scattered
// around it, dragged back and snapped home by a periodic check, a hint that numbers pieces and cells,
// and the finished picture with its title, a rain of stars, replay and next.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "picture/pictureCatalogue.h"

namespace eng {
class Button;
class Sprite;
}  // namespace eng

class PuzzleScene : public eng::LayerColor {
public:
    static PuzzleScene* create();
    static eng::Scene* createScene();
    bool init() override;

    // (columns, rows) of the grid for the current picture and difficulty.
    eng::Vec2 getPuzzleDivIntWithDiff() const;
    void settingPuzzleImage();
    void addTouchEventonSprite(eng::Sprite* piece);
    void checkPuzzlePosition(float dt);
    void setHintOnPuzzles();
    void hintBtnListener(eng::Widget* sender, eng::TouchEvent type);
    void leftArrowListener(eng::Widget* sender, eng::TouchEvent type);

    void completePuzzle();
    void showLabelTitle();
    void showBtnsOnEnd();
    void replayBtnListener(eng::Widget* sender, eng::TouchEvent type);
    void nextBtnListener(eng::Widget* sender, eng::TouchEvent type);

    // Read by tests and the benchmarks; the scene graph owns every node these point to.
    bool isPieceHeld() const { return pieceHeld; }
    int getPlacedCount() const { return placedCount; }
    int getPieceCount() const { return pieceCount; }
    const std::vector<eng::Sprite*>& getPieces() const { return pieces; }
    const std::vector<eng::Sprite*>& getCells() const { return cells; }

private:
    // Where piece i starts, by i mod 4: half above the board, a quarter low on either side.
    eng::Vec2 startPosition(int i) const;
    void addStarBurst(eng::Sprite* piece);
    void addStarRain();

    // Each new board starts with nothing held, placed or hinted, and empty lists.
    bool pieceHeld = false;
    int placedCount = 0;
    int pieceCount = 0;
    bool hintShown = false;
    int sceneIdx = 1;
    int difficulty = 0;
    std::vector<eng::Sprite*> pieces;
    std::vector<eng::Sprite*> cells;
    eng::Sprite* picture = nullptr;
    // clang-format off
    const std::array<std::string, pictureCount> titlesEn{
        "Frame", "Bone",  "Joint",    "Joint",     "Power",           "Heart",            "Equipment",    "Muscle",
        "Brain", "Brain", "Complete!", "Complete!", "Monster is coming", "Monster vs Robot", "Robot Friends"};
    const std::array<std::string, pictureCount> titlesKo{
        "뼈대",        "뼈",      "관절",  "관절",  "파워",               "심장",        "기계장치", "근육",
        "머리&컴퓨터", "머리&뇌", "완성!", "완성!", "괴물이 나타났어요!", "괴물 vs 로봇", "로봇 친구들"};
    // clang-format on
    eng::Button* hintButton = nullptr;
};
