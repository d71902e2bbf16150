// Ten simulated minutes of random play in the picture puzzle mode: up to three fingers landing,
// sliding, lifting and being cancelled anywhere, taps anywhere and on the screen's buttons, swipes
// through the list, the app leaving and coming back, and now and then a piece dragged near its cell
// so boards complete and the child moves on. The board
// must never count more placed pieces than it has, nor hold more than one piece.
#include <random>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "picture/PuzzlePickScene.h"
#include "picture/PuzzleScene.h"
#include "tests/game/picture_fixture.h"

namespace {

class Monkey : public PictureTest {
protected:
    std::mt19937 random{20261222};

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    std::string anywhere() { return std::to_string(uniform(-20, 1100)) + " " + std::to_string(uniform(-20, 1940)); }

    // Finger events with the fingers' state kept, plus a few that make no sense (a lift without a
    // landing, a second landing), as a confused host might send them.
    void fingers(bool (&down)[3]) {
        const int id = uniform(0, 2);
        const int roll = uniform(0, 99);
        std::string command;
        if (roll < 3) command = "up";
        else if (roll < 5) command = "down";
        else if (!down[id]) command = "down";
        else if (roll < 75) command = "move";
        else if (roll < 95) command = "up";
        else command = "cancel";
        down[id] = command == "down" || command == "move";
        run(command + " " + anywhere() + " " + std::to_string(id) + "\nframes " + std::to_string(uniform(1, 4)));
    }

    // A tap on one of the screen's buttons, wherever it stands now (it may be scrolled out of view).
    void tapAButton() {
        const eng::Json layer = screen();
        const std::vector<const eng::Json*> buttons =
            findAll(layer, [](const eng::Json& n) { return n["type"].asString() == "Button"; });
        if (buttons.empty()) return;
        const eng::Vec2 at = centre(*buttons[uniform(0, int(buttons.size()) - 1)]);
        run("tap " + point(at) + "\nframes " + std::to_string(uniform(1, 30)));
    }

    void helpfulDrag() {
        const int i = topLoosePiece();
        if (i < 0) return;
        const eng::Vec2 to = home(i) + eng::Vec2(float(uniform(-60, 60)), float(uniform(-60, 60)));
        run("drag " + point(piece(i)->position()) + " " + point(to) + " 0.1\nframes 1");
    }
};

TEST_F(Monkey, TenMinutesOfRandomPlayKeepTheBoardsConsistent) {
    openChooser();
    bool down[3] = {false, false, false};
    int completions = 0, boards = 0;
    const PuzzleScene* lastBoard = nullptr;
    bool lastComplete = false;
    while (now() < entered + 600) {
        const int roll = uniform(0, 99);
        if (roll < 60) fingers(down);
        else if (roll < 66) tapAButton();
        else if (roll < 70) run("tap " + anywhere());
        else if (roll < 80) run("drag " + anywhere() + " " + anywhere() + " " + std::to_string(uniform(1, 6) / 10.0));
        else if (roll < 97 && puzzle()) helpfulDrag();
        else if (roll < 98) run("background\nwait 0.5\nforeground\nframes 1");
        else run("wait " + std::to_string(uniform(1, 20) / 10.0));

        if (!puzzle() && !chooser() && !eng::Director::instance().isInTransition()) {
            // Home, and from the title anywhere else: back into the mode.
            eng::Director::instance().replaceScene(PuzzlePickScene::createScene());
            run("frames 1");
        }
        if (const PuzzleScene* board = puzzle()) {
            ASSERT_LE(board->getPlacedCount(), board->getPieceCount());
            int held = 0;
            for (const eng::Sprite* p : board->getPieces()) held += p->localZOrder() == 3;
            ASSERT_LE(held, 1);
            ASSERT_EQ(held == 1, board->isPieceHeld());
            if (board != lastBoard) {
                ++boards;
                lastComplete = false;
            }
            const bool complete = board->getPieces().empty();
            if (complete && !lastComplete) ++completions;
            lastBoard = board;
            lastComplete = complete;
        }
    }
    RecordProperty("boards", boards);
    RecordProperty("completions", completions);
    EXPECT_GT(completions, 0) << "the monkey should finish some boards";
}

}  // namespace
