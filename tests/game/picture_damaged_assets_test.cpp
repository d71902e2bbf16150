// The picture puzzle on a damaged asset tree: a mask image of the wrong size still covers exactly
// the picture and each piece (and draws), and with the font missing or damaged the heading, the
// mode button and the piece numbers still show their text.
#include <SDL.h>
#include <SDL_image.h>

#include <fstream>

#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "picture/PuzzlePickScene.h"
#include "picture/PuzzleScene.h"
#include "tests/game/picture_fixture.h"

namespace {

// Parameterised tests that launch the picture game on an asset tree with one file replaced or
// removed, then inspect what reached the screen. The mask tests write a PNG of the given size and
// compare the scaled overlay and shadows with what they cover. The font tests share a helper that
// prepares the tree and a predicate that looks for a texture and a non-empty size. The tree has to
// be finished before the scene is opened, because the launch options carry its path.
struct MaskSize {
    int width, height;
};

void PrintTo(const MaskSize& m, std::ostream* out) { *out << m.width << "x" << m.height; }

class DamagedMask : public PictureTest, public ::testing::WithParamInterface<MaskSize> {};

// Compares the four numbers of both boxes with a tolerance of 0.01, since a scaled size such as 7
// times width / 7 need not come back exact in floating point.
void expectSameBox(const eng::Json& a, const eng::Json& b) {
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(a["box"][i].asNumber(), b["box"][i].asNumber(), 0.01) << i;
}

TEST_P(DamagedMask, CoversThePictureAndEachPieceExactly) {
    const std::filesystem::path assets = assetsWithout({"puzzle/mask.png"});
    SDL_Surface* mask =
        SDL_CreateRGBSurfaceWithFormat(0, GetParam().width, GetParam().height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(mask, nullptr);
    SDL_FillRect(mask, nullptr, SDL_MapRGBA(mask->format, 255, 255, 255, 255));
    ASSERT_EQ(IMG_SavePNG(mask, (assets / "puzzle/mask.png").c_str()), 0);
    SDL_FreeSurface(mask);

    LaunchOptions options;
    options.assets = assets.string();
    ASSERT_NO_FATAL_FAILURE(openPuzzle(3, 2, false, options));
    const eng::Json layer = screen();
    // The board and its overlay are reached by reference through the snapshot, so the snapshot
    // stays in a named local.
    const eng::Json& board = *find(layer, image("puzzle/3.png"));
    const eng::Json& overlay = board["children"][0];
    ASSERT_EQ(overlay["image"].asString(), "puzzle/mask.png");
    expectSameBox(overlay, board);
    const eng::Vec2 grid = puzzle()->getPuzzleDivIntWithDiff();
    for (int i = 0; i < int(grid.x * grid.y); ++i) {
        SCOPED_TRACE(i);
        const eng::Node* shadow = piece(i)->childByName("shadow");
        ASSERT_NE(shadow, nullptr);
        const eng::Size covered = piece(i)->contentSize();
        // Size times scale is the drawn extent: a mask 7 wide on a piece 210 wide needs a
        // horizontal scale of 30.
        EXPECT_NEAR(shadow->contentSize().width * shadow->scaleX(), covered.width, 0.01);
        EXPECT_NEAR(shadow->contentSize().height * shadow->scaleY(), covered.height, 0.01);
    }
    host->renderFrame();  // the oversized overlay crashed the renderer
}

INSTANTIATE_TEST_SUITE_P(Sizes, DamagedMask,
                         ::testing::Values(MaskSize{2000, 2000}, MaskSize{1080, 1920}, MaskSize{7, 3}));

class DamagedFont : public PictureTest, public ::testing::WithParamInterface<const char*> {
protected:
    LaunchOptions withFont() {
        const std::filesystem::path assets = assetsWithout({"fonts/BMJUA_ttf.ttf"});
        // A parameter that starts with the terminator writes nothing, so the font stays missing;
        // other text becomes the file's bytes. The temporary stream closes at the end of the
        // statement, before the launch.
        if (*GetParam()) std::ofstream(assets / "fonts/BMJUA_ttf.ttf", std::ios::binary) << GetParam();
        LaunchOptions options;
        options.assets = assets.string();
        return options;
    }
    static bool drawn(const eng::Label* label) {
        return label && label->texture() && label->contentSize().width > 0 && label->contentSize().height > 0;
    }
};

TEST_P(DamagedFont, ChooserHeadingAndModeButtonStillShowText) {
    ASSERT_NO_FATAL_FAILURE(openChooser(false, withFont()));
    const eng::Json layer = screen();
    const eng::Json* heading = find(layer, text("-Book Puzzle-"));
    ASSERT_NE(heading, nullptr);
    EXPECT_GT(vec((*heading)["size"]).x, 0);
    EXPECT_GT(vec((*heading)["size"]).y, 0);
    // Buttons without a title are passed over; of several titled ones the last child would be
    // kept.
    const eng::Button* mode = nullptr;
    for (const eng::Node* child : chooser()->children())
        if (const auto* button = dynamic_cast<const eng::Button*>(child); button && !button->titleText().empty())
            mode = button;
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(drawn(mode->titleLabel())) << mode->titleText();
}

TEST_P(DamagedFont, PieceNumbersStillShowText) {
    ASSERT_NO_FATAL_FAILURE(openPuzzle(3, 0, false, withFont()));
    const eng::Node* number = piece(0)->childByName("hintLabel");
    ASSERT_NE(number, nullptr);
    // The cast gives null for a node that is not a label, and drawn() turns null into a failure.
    EXPECT_TRUE(drawn(dynamic_cast<const eng::Label*>(number)));
}

INSTANTIATE_TEST_SUITE_P(Fonts, DamagedFont, ::testing::Values("", "not a font at all"),
                         [](const auto& info) { return *info.param ? "damaged" : "missing"; });

}  // namespace
