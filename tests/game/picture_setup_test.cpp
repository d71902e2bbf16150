// The puzzle's set-up: the grid per picture and difficulty, how the picture is cut and numbered, the
// board's layers, where pieces start, damaged stored values, and one shared texture per picture.
#include <set>

#include "engine/director/Director.h"
#include "engine/platform/Texture.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "picture/PuzzleScene.h"
#include "tests/game/picture_fixture.h"

namespace {

struct GridCase {
    int stored, difficulty;  // as stored
    int picture, columns, rows;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.stored << " " << c.difficulty; }

class Grid : public PictureTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(Grid, CutsThePictureIntoItsGridInReadingOrder) {
    const GridCase& c = GetParam();
    openPuzzle(c.stored, c.difficulty);
    const PuzzleScene* scene = puzzle();
    const eng::Vec2 grid = scene->getPuzzleDivIntWithDiff();
    EXPECT_EQ(grid, eng::Vec2(float(c.columns), float(c.rows)));
    const int count = c.columns * c.rows;
    EXPECT_EQ(scene->getPieceCount(), count);
    ASSERT_EQ(scene->getPieces().size(), size_t(count));
    ASSERT_EQ(scene->getCells().size(), size_t(count));

    const eng::Json layer = screen();
    const eng::Json* board = find(layer, image("puzzle/" + std::to_string(c.picture) + ".png"));
    ASSERT_NE(board, nullptr);
    const eng::Vec2 size = vec((*board)["size"]);
    const float pw = size.x / c.columns, ph = size.y / c.rows;
    for (int i = 0; i < count; ++i) {
        const int column = i % c.columns, row = i / c.columns;
        const eng::Sprite* p = piece(i);
        EXPECT_EQ(p->textureRect(), eng::Rect(column * pw, row * ph, pw, ph)) << "piece " << i;
        EXPECT_EQ(p->contentSize(), eng::Size(pw, ph));
        const eng::Sprite* cell = scene->getCells()[i];
        EXPECT_EQ(cell->position(), eng::Vec2(column * pw, size.y - row * ph)) << "cell " << i;
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(static_cast<const eng::Label*>(p->childByName("hintLabel"))->text(), number);
        EXPECT_EQ(static_cast<const eng::Label*>(cell->childByName("hintLabel"))->text(), number);
        // The cell covers exactly the piece's rectangle of the board.
        const eng::Rect box =
            cell->worldTransform().apply(eng::Rect(0, 0, cell->contentSize().width, cell->contentSize().height));
        const eng::Vec2 centre = home(i);
        EXPECT_NEAR(box.midX(), centre.x, 1e-3);
        EXPECT_NEAR(box.midY(), centre.y, 1e-3);
        EXPECT_NEAR(box.size.width, pw, 1e-3);
        EXPECT_NEAR(box.size.height, ph, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(PicturesAndDifficulties, Grid,
                         ::testing::Values(GridCase{1, 0, 1, 3, 3}, GridCase{6, 1, 6, 4, 4}, GridCase{12, 2, 12, 5, 5},
                                           GridCase{9, 7, 9, 4, 4}, GridCase{13, 2, 13, 8, 5},
                                           GridCase{14, 0, 14, 3, 2}, GridCase{15, 1, 15, 5, 3},
                                           GridCase{13, -1, 13, 5, 3},
                                           // A stored picture no chooser writes is the first picture, grid included.
                                           GridCase{0, 2, 1, 5, 5}, GridCase{16, 1, 1, 4, 4}, GridCase{-4, 0, 1, 3, 3}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             const GridCase& c = info.param;
                             auto text = [](int v) { return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v); };
                             return "stored" + text(c.stored) + "difficulty" + text(c.difficulty);
                         });

TEST_F(PictureTest, BuildsTheBoardItsLayersAndThePiecesParts) {
    openPuzzle(3, 0);
    const eng::Json layer = screen();
    EXPECT_EQ(layer["class"].asString(), "PuzzleScene");
    EXPECT_EQ(vec(layer["color"]), eng::Vec2(255, 255));

    const eng::Json& back = *find(layer, image("puzzle/back.jpg"));
    EXPECT_EQ(back["z"].asNumber(), 1);
    EXPECT_EQ(back["opacity"].asNumber(), 229);
    EXPECT_EQ(back["actions"].asNumber(), 1) << "drifting";
    const eng::Json& arrow = *find(layer, image("left_arrow.png"));
    EXPECT_EQ(vec(arrow["position"]), eng::Vec2(120, 1800));
    EXPECT_EQ(arrow["pressed"].asString(), "left_arrow_s.png");
    EXPECT_EQ(arrow["z"].asNumber(), 2);
    const eng::Json& hint = *find(layer, image("puzzle/hint.png"));
    EXPECT_EQ(vec(hint["position"]), eng::Vec2(540, 300));
    EXPECT_EQ(hint["disabled"].asString(), "puzzle/hint_s.png");
    EXPECT_EQ(hint["z"].asNumber(), 3);

    const eng::Json& board = *find(layer, image("puzzle/3.png"));
    EXPECT_EQ(vec(board["position"]), eng::Vec2(540, 960));
    EXPECT_EQ(board["z"].asNumber(), 1);
    const eng::Vec2 size = vec(board["size"]);
    const eng::Json& overlay = board["children"][0];
    EXPECT_EQ(overlay["image"].asString(), "puzzle/mask.png");
    EXPECT_EQ(vec(overlay["scale"]), eng::Vec2(size.x / 50, size.y / 50));
    EXPECT_EQ(vec(overlay["position"]), size * 0.5f);
    EXPECT_EQ(overlay["opacity"].asNumber(), 178);
    const eng::Json& frame = board["children"][1];
    EXPECT_EQ(frame["type"].asString(), "DrawNode");
    EXPECT_EQ(frame["lineWidth"].asNumber(), 2);
    EXPECT_EQ(frame["z"].asNumber(), 1);

    const eng::Sprite* p = piece(4);
    const eng::Size ps = p->contentSize();
    EXPECT_EQ(p->localZOrder(), 2);
    EXPECT_EQ(p->parent(), puzzle());
    EXPECT_EQ(p->anchor(), eng::Vec2(0.5f, 0.5f));
    const eng::Node* shadow = p->childByName("shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->localZOrder(), -1);
    EXPECT_FALSE(shadow->isVisible());
    EXPECT_EQ(shadow->opacity(), 102);
    EXPECT_EQ(shadow->color(), eng::colors::black);
    EXPECT_EQ(shadow->position(), eng::Vec2(ps.width / 2 + 20, ps.height / 2 - 20));
    EXPECT_EQ(eng::Vec2(shadow->scaleX(), shadow->scaleY()), eng::Vec2(ps.width / 50, ps.height / 50));
    const auto* number = static_cast<const eng::Label*>(p->childByName("hintLabel"));
    EXPECT_FALSE(number->isVisible());
    EXPECT_EQ(number->fontSize(), 70);
    EXPECT_EQ(number->outlineWidth(), 5);
    EXPECT_EQ(number->position(), eng::Vec2(ps.width / 2, ps.height / 2));
    const eng::DrawNode* outline = nullptr;
    for (const eng::Node* child : p->children())
        if (auto* d = dynamic_cast<const eng::DrawNode*>(child)) outline = d;
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->localZOrder(), 1);
    EXPECT_EQ(outline->lineWidth(), 2);

    const eng::Sprite* cell = puzzle()->getCells()[4];
    EXPECT_EQ(cell->imageName(), "none.png");
    EXPECT_EQ(cell->anchor(), eng::Vec2(0, 1));
    EXPECT_EQ(cell->localZOrder(), 1);
    const auto* cellNumber = static_cast<const eng::Label*>(cell->childByName("hintLabel"));
    EXPECT_FALSE(cellNumber->isVisible());
    EXPECT_EQ(cellNumber->fontSize(), 30);
    EXPECT_EQ(cellNumber->scale(), 0.5f);
    EXPECT_EQ(cellNumber->position(), eng::Vec2(cell->contentSize().width / 2, cell->contentSize().height / 2));
}

struct StartCase {
    const char* name;
    eng::Size frame;
    float width;  // visible width
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class Start : public PictureTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Start, PiecesStartAboveTheBoardOrLowBesideTheHintByTheirIndex) {
    openPuzzle(2, 2, false, {GetParam().frame});
    const int half = int(GetParam().width) / 2;
    for (int i = 0; i < 25; ++i) {
        const eng::Vec2 at = piece(i)->position();
        switch (i % 4) {
            case 0:
            case 1:  // the band above the board does not depend on the screen's width
                EXPECT_TRUE(at.x >= 300 && at.x <= 1000 && at.y >= 1550 && at.y <= 1650) << i;
                EXPECT_EQ(int(at.x) % 10, 0) << i;
                EXPECT_EQ(int(at.y) % 10, 0) << i;
                break;
            case 2: EXPECT_TRUE(at.x >= 100 && at.x <= half - 200 && at.y >= 300 && at.y <= 350) << i; break;
            default:
                EXPECT_TRUE(at.x >= half + 200 && at.x <= GetParam().width - 200 && at.y >= 300 && at.y <= 350) << i;
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Start,
                         ::testing::Values(StartCase{"phone", {1080, 1920}, 1080},
                                           StartCase{"tablet", {1536, 2048}, 1440}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST_F(PictureTest, EveryPieceIsAWindowOnThePicturesOneTexture) {
    openPuzzle(13, 0);
    const size_t easy = eng::Director::instance().textures().count();
    const auto* board = static_cast<const eng::Sprite*>(puzzle()->getCells()[0]->parent());
    std::set<const eng::Texture*> pictures, masks, cells;
    for (size_t i = 0; i < puzzle()->getPieces().size(); ++i) {
        pictures.insert(piece(int(i))->texture().get());
        masks.insert(static_cast<const eng::Sprite*>(piece(int(i))->childByName("shadow"))->texture().get());
        cells.insert(puzzle()->getCells()[i]->texture().get());
    }
    EXPECT_EQ(pictures, std::set<const eng::Texture*>{board->texture().get()});
    EXPECT_EQ(masks.size(), 1u);
    EXPECT_EQ(cells.size(), 1u);

    // Forty pieces of the same picture add nothing to the cache.
    eng::Settings::instance().setInt("puzzleDifficulty", 2);
    eng::Director::instance().replaceScene(PuzzleScene::createScene());
    run("frames 2");
    EXPECT_EQ(puzzle()->getPieceCount(), 40);
    EXPECT_EQ(eng::Director::instance().textures().count(), easy);
}

}  // namespace
