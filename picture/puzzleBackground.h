// The drifting, slightly transparent backdrop shared by the chooser and the puzzle.
#pragma once

namespace eng {
class Sprite;
}

// "puzzle/back.jpg" scaled to the screen's height (or, when narrower than the screen, to its width
// plus 100), opacity 229, drifting 50 to the right and back for ever. The caller places it.
eng::Sprite* puzzleBackground();
