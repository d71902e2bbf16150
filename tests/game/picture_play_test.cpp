// Playing a board: pieces snap home in the periodic check only, closer than 50 and from the first
// pass on, also under a finger that still holds them; one piece per touch whatever the fingers; the
// hint numbers pieces and cells for 4 s with one interstitial per accepted press.
#include <algorithm>

#include "engine/director/Director.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Texture.h"
#include "engine/scene/Sprite.h"
#include "picture/PuzzleScene.h"
#include "tests/game/picture_fixture.h"

namespace {

constexpr double kFrame = 1.0 / 60;

int clicks(const std::vector<std::string>& audio) {
    return int(std::count(audio.begin(), audio.end(), "effect sound/latch_click.mp3"));
}

const eng::ParticleSystem* starBurst(const eng::Sprite* p) {
    for (const eng::Node* child : p->children())
        if (auto* burst = dynamic_cast<const eng::ParticleSystem*>(child)) return burst;
    return nullptr;
}

bool held(const eng::Sprite* p) { return p->localZOrder() == 3 && p->childByName("shadow")->isVisible(); }

TEST_F(PictureTest, APieceSnapsOnlyCloserThanFiftyToItsCell) {
    openPuzzle(1, 0);
    dragPiece(8, home(8) + eng::Vec2(49, 0));
    dragPiece(7, home(7) + eng::Vec2(30, -40));  // 50 exactly
    runUntil(entered + 1.2);
    EXPECT_TRUE(placed(8));
    EXPECT_EQ(piece(8)->position(), home(8));
    EXPECT_FALSE(placed(7));
    EXPECT_EQ(piece(7)->position(), home(7) + eng::Vec2(30, -40)) << "left where it was dropped";
    EXPECT_EQ(puzzle()->getPlacedCount(), 1);
}

TEST_F(PictureTest, NothingSnapsInTheFirstSecondThenWithinATenthEvenUnderAHoldingFinger) {
    openPuzzle(2, 0);
    dragPiece(8, home(8));
    pressPiece(7, 0);
    moveFinger(home(7), 0);
    clearEvents();
    runUntil(entered + 1.0);
    EXPECT_FALSE(placed(8));
    EXPECT_FALSE(placed(7));
    EXPECT_TRUE(puzzle()->isPieceHeld());

    runUntil(entered + 1.1 + kFrame);
    for (int i : {8, 7}) {
        EXPECT_TRUE(placed(i)) << i;
        EXPECT_EQ(piece(i)->position(), home(i));
        EXPECT_EQ(piece(i)->localZOrder(), 1);
        EXPECT_FALSE(piece(i)->childByName("shadow")->isVisible());
        EXPECT_EQ(eng::Director::instance().touches().countFor(piece(i)), 0u);
        const eng::ParticleSystem* burst = starBurst(piece(i));
        ASSERT_NE(burst, nullptr) << i;
        EXPECT_EQ(burst->preset(), eng::ParticlePreset::Explosion);
        EXPECT_EQ(burst->texture()->name(), "star.png");
        EXPECT_EQ(burst->localZOrder(), 2);
        EXPECT_EQ(burst->position(), eng::Vec2(piece(i)->contentSize().width / 2, piece(i)->contentSize().height / 2));
        EXPECT_EQ(burst->scale(), 3);
        const eng::ParticleSettings& s = burst->settings();
        EXPECT_EQ(s.life, 0.1f);
        EXPECT_EQ(s.totalParticles, 40);
        EXPECT_EQ(s.duration, 0.2f);
        EXPECT_EQ(s.speed, 145);
        EXPECT_EQ(s.startColorVar, (eng::Color4F{0.5f, 0.5f, 0.5f, 0}));
        EXPECT_EQ(s.endColorVar, (eng::Color4F{1, 1, 1, 0}));
    }
    EXPECT_EQ(clicks(audio()), 2);
    EXPECT_EQ(puzzle()->getPlacedCount(), 2);
    EXPECT_FALSE(puzzle()->isPieceHeld()) << "the snap lets go of the piece";
    run("wait 1");
    EXPECT_EQ(starBurst(piece(8)), nullptr) << "the burst removes itself";

    // The finger still down moves nothing; a second finger takes another piece.
    moveFinger({540, 1700}, 0);
    EXPECT_EQ(piece(7)->position(), home(7));
    pressPiece(6, 1);
    EXPECT_TRUE(held(piece(6)));
    run("up 540 1700 0\nframes 1");
    EXPECT_TRUE(held(piece(6))) << "the old finger's release reaches no piece";
    moveFinger({400, 1000}, 1);
    EXPECT_EQ(piece(6)->position(), eng::Vec2(400, 1000));
}

TEST_F(PictureTest, AnotherPieceSnappingLeavesTheHeldPieceTheOnlyOneThatMoves) {
    openPuzzle(6, 0);
    dragPiece(8, home(8));  // lies on its cell until the first pass
    pressPiece(7, 0);
    moveFinger({540, 1700}, 0);
    runUntil(entered + 1.2);
    ASSERT_TRUE(placed(8));
    EXPECT_TRUE(puzzle()->isPieceHeld());
    const eng::Vec2 six = piece(6)->position();
    run("down " + point(grabPoint(6)) + " 1\nframes 1");
    moveFinger({300, 1000}, 1);
    EXPECT_EQ(piece(6)->position(), six) << "a second piece would move at the same time";
    moveFinger({700, 1100}, 0);
    EXPECT_EQ(piece(7)->position(), eng::Vec2(700, 1100));
}

TEST_F(PictureTest, OneTouchTakesOnePieceWhateverLiesBeneathAndHoweverManyFingers) {
    openPuzzle(3, 0);
    // Piece 8, dropped onto piece 5, lies beneath it now (released pieces go under untouched ones).
    dragPiece(8, piece(5)->position());
    const eng::Vec2 overlap = piece(5)->position();
    const eng::Vec2 under = piece(8)->position();
    run("down " + point(overlap) + "\nframes 1");
    moveFinger({500, 1000});
    run("up 500 1000\nframes 1");
    EXPECT_EQ(piece(5)->position(), eng::Vec2(500, 1000));
    EXPECT_EQ(piece(8)->position(), under);

    // Two fingers on two pieces: only the first is held, and the second finger never moves a piece.
    const eng::Vec2 six = piece(6)->position();
    pressPiece(7, 0);
    run("down " + point(grabPoint(6)) + " 1\nframes 1");
    EXPECT_FALSE(held(piece(6)));
    moveFinger({700, 1100}, 1);
    moveFinger({800, 1200}, 0);
    EXPECT_EQ(piece(6)->position(), six);
    EXPECT_EQ(piece(7)->position(), eng::Vec2(800, 1200));
    run("up 800 1200 0\nframes 1");
    moveFinger({650, 1050}, 1);
    EXPECT_EQ(piece(6)->position(), six);
    run("up 650 1050 1\nframes 1");
    EXPECT_FALSE(puzzle()->isPieceHeld());
}

TEST_F(PictureTest, APlacedPieceTakesNoTouchButALoosePieceUnderItDoes) {
    openPuzzle(4, 0);
    dragPiece(8, home(8));
    runUntil(entered + 1.2);
    ASSERT_TRUE(placed(8));
    dragPiece(5, home(8) + eng::Vec2(-100, 0));
    const eng::Vec2 loose = piece(5)->position();

    // Inside the placed piece only: nothing moves.
    const eng::Vec2 onPlaced = home(8) + eng::Vec2(120, 0);
    run("drag " + point(onPlaced) + " 540 1700\nframes 1");
    EXPECT_EQ(piece(8)->position(), home(8));
    EXPECT_EQ(piece(5)->position(), loose);
    // Where the loose piece lies under it, the loose piece is taken.
    run("drag " + point(home(8)) + " 540 1700\nframes 1");
    EXPECT_EQ(piece(8)->position(), home(8));
    EXPECT_EQ(piece(5)->position(), eng::Vec2(540, 1700));
}

TEST_F(PictureTest, HintNumbersPiecesAndCellsForFourSecondsWithOneInterstitialPerAcceptedPress) {
    openPuzzle(5, 0);
    dragPiece(8, home(8));
    runUntil(entered + 1.2);
    ASSERT_TRUE(placed(8));
    auto numbers = [this] {
        int shown = 0;
        for (size_t i = 0; i < 9; ++i) {
            shown += puzzle()->getPieces()[i]->childByName("hintLabel")->isVisible();
            shown += puzzle()->getCells()[i]->childByName("hintLabel")->isVisible();
        }
        return shown;
    };
    const eng::Vec2 button(540, 300);
    auto enabled = [this] {
        const eng::Json layer = screen();
        return (*find(layer, image("puzzle/hint.png")))["enabled"].asBool();
    };

    press(button);
    const double pressed = now();  // the release, which the button acts on, comes with the next frame
    release(button);
    EXPECT_EQ(numbers(), 18) << "every piece, the placed one too, and every cell";
    EXPECT_EQ(interstitials(), 1);
    EXPECT_FALSE(enabled());
    tap(button);
    EXPECT_EQ(interstitials(), 1) << "disabled while the numbers show";

    runUntil(pressed + 4.0 - kFrame);
    EXPECT_EQ(numbers(), 18);
    EXPECT_FALSE(enabled());
    runUntil(pressed + 4.0 + kFrame);
    EXPECT_EQ(numbers(), 0);
    EXPECT_TRUE(enabled());

    tap(button);
    EXPECT_EQ(numbers(), 18);
    EXPECT_EQ(interstitials(), 2);
}

}  // namespace
