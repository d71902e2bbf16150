// The picture puzzle tests' fixture: a fresh installation launched headless, the chooser or a puzzle
// put on screen at once from stored settings, and the moves a child makes on a board.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "tests/game/GameTest.h"

class PuzzleScene;
class PuzzlePickScene;
namespace eng {
class Sprite;
}

class PictureTest : public GameTest {
protected:
    // Launches (the intro writes the first-start defaults), stores the picture, the difficulty (any
    // values, also ones no chooser writes) and the language, then shows a new puzzle at once;
    // `entered` is the virtual time it started running.
    void openPuzzle(int picture, int difficulty, bool korean = false, const LaunchOptions& options = {});
    void openChooser(bool korean = false, const LaunchOptions& options = {});

    PuzzleScene* puzzle() const;
    PuzzlePickScene* chooser() const;
    eng::Sprite* piece(int i) const;
    // The centre of piece i's cell on the screen.
    eng::Vec2 home(int i) const;
    bool placed(int i) const;
    // A point on piece i where no loose piece lies above it.
    eng::Vec2 grabPoint(int i) const;
    // Puts finger `id` down on piece i (which must take it), moves the finger, drags and lets go.
    void pressPiece(int i, int id = 0);
    void moveFinger(eng::Vec2 to, int id = 0);
    void dragPiece(int i, eng::Vec2 to, int id = 0);
    // The loose piece drawn on top, which takes a touch at its centre (placed pieces take none), leaving
    // out those marked in `skip`; -1 when none is left.
    int topLoosePiece(const std::vector<bool>& skip = {}) const;
    // Drags every loose piece onto its cell, the top-most first, then runs past the next check
    // (and the first one).
    void solve();

    int interstitials() const;
    double now() const;
    static std::string point(eng::Vec2 p);

    double entered = 0;
};
