// The picture chooser: its header and list, choosing a picture (only a touch that ends on it without
// scrolling), the mode button's cycle and what it stores, the way home, and the title's way in.
#include "engine/director/Director.h"
#include "engine/storage/Settings.h"
#include "engine/ui/ScrollView.h"
#include "front/Splash.h"
#include "picture/PuzzlePickScene.h"
#include "picture/PuzzleScene.h"
#include "tests/game/picture_fixture.h"

namespace {

// Drives the picture chooser by touch on a virtual clock and reads back the node tree, the
// settings events, the sound cues and the scene changes. A typical case dumps the screen, finds a
// button in it, notes the time, taps and looks at what was logged after that time. The stored
// picture and difficulty link the chooser to the board: the chooser writes and flushes them, and
// the puzzle opened next is built from them.
class Chooser : public PictureTest {
protected:
    // The result points into the layer passed in, so callers keep the dump in a local for as long
    // as they use it.
    const eng::Json* byTag(const eng::Json& layer, int tag) {
        return find(layer, [tag](const eng::Json& n) {
            return n["type"].asString() == "Button" && n["tag"].asNumber() == tag;
        });
    }
    const eng::Json& modeButton(const eng::Json& layer) { return *find(layer, image("puzzle/modeBtn.png")); }

    // Swipes the list up until picture `tag` stands well inside its window, then waits for the glide.
    eng::Vec2 scrollTo(int tag) {
        for (int swipe = 0; swipe < 10; ++swipe) {
            // Waiting comes first in each pass, so the glide of the last swipe is over before the
            // position is read.
            run("wait 3");
            const eng::Json layer = screen();
            const eng::Vec2 at = centre(*byTag(layer, tag));
            if (at.y > 200 && at.y < 1500) return at;
            // A picture below the window is brought up by dragging 600 upwards, one above it by
            // dragging 600 down; y grows upwards here.
            run(at.y < 200 ? "drag 540 300 540 900 0.5" : "drag 540 1500 540 900 0.5");
        }
        ADD_FAILURE() << "picture " << tag << " never came into view";
        return {};
    }
};

TEST_F(Chooser, ListsTheBookInTwoColumnsAndTheSpecialPicturesBelow) {
    openChooser(true);
    EXPECT_EQ(audio(entered - 1e-6), std::vector<std::string>{"music sound/back2.mp3"});
    const eng::Json layer = screen();
    EXPECT_EQ(layer["class"].asString(), "PuzzlePickScene");
    EXPECT_EQ(vec(layer["color"]), eng::Vec2(50, 50));

    const eng::Json& head = *find(layer, image("puzzle/puzzlePickHead.png"));
    EXPECT_EQ(vec(head["anchor"]), eng::Vec2(0.5f, 1));
    EXPECT_EQ(vec(head["position"]), eng::Vec2(540, 1920));
    // The header is stretched in x alone to span the 1080 width, whatever the width of its image.
    EXPECT_FLOAT_EQ(float(head["scale"][0].asNumber()), 1080 / float(head["size"][0].asNumber()));
    EXPECT_EQ(head["scale"][1].asNumber(), 1);
    EXPECT_EQ(vec(head["color"]), eng::Vec2(50, 50));
    const eng::Json& home = *find(layer, image("home_s.png"));
    EXPECT_EQ(home["pressed"].asString(), "home.png");
    EXPECT_EQ(vec(home["position"]), eng::Vec2(100, 1820));
    const eng::Json& heading = *find(layer, text("-책 퍼즐-"));
    EXPECT_EQ(vec(heading["position"]), eng::Vec2(540, 1820));
    EXPECT_EQ(heading["fontSize"].asNumber(), 90);
    EXPECT_EQ(heading["outlineWidth"].asNumber(), 5);
    const eng::Json& mode = modeButton(layer);
    EXPECT_EQ(vec(mode["position"]), eng::Vec2(940, 1820));
    EXPECT_EQ(mode["title"].asString(), "Mode:\nEasy");
    EXPECT_EQ(mode["actions"].asNumber(), 1) << "pulsing";
    for (const eng::Json* top : {&home, &heading, &mode}) EXPECT_EQ((*top)["z"].asNumber(), 4);

    const eng::Json& list = *find(layer, [](const eng::Json& n) { return n["type"].asString() == "ScrollView"; });
    EXPECT_EQ(vec(list["size"]), eng::Vec2(1080, 1760));
    EXPECT_EQ(vec(list["innerSize"]), eng::Vec2(1080, 5800));
    EXPECT_EQ(vec(list["position"]), eng::Vec2(0, 0));
    EXPECT_EQ(list["direction"].asString(), "vertical");
    EXPECT_EQ(list["scrollPercent"].asNumber(), 0) << "opens at the top";
    EXPECT_EQ(list["z"].asNumber(), 2);

    for (int n = 1; n <= 12; ++n) {
        const eng::Json& thumb = *byTag(list, n);
        EXPECT_EQ(thumb["image"].asString(), "puzzle/small/" + std::to_string(n) + ".png");
        // Two to a row, odd numbers on the right. Integer division gives the row: pictures 1 and 2
        // are in row 0 at y 5500, picture 12 in row 11 / 2 = 5 at 5500 - 2500 = 3000.
        EXPECT_EQ(vec(thumb["position"]), eng::Vec2(n % 2 ? 810 : 270, 5500 - 500 * float((n - 1) / 2))) << n;
        EXPECT_EQ(thumb["actions"].asNumber(), 1) << "swinging";
        EXPECT_EQ(thumb["z"].asNumber(), 1);
    }
    // At the top, 5800 - 1760 = 4040 of the list lies below the window, so y 5500 in the list
    // stands at about 1460 on the screen.
    EXPECT_GT(centre(*byTag(list, 1)).y, 1000) << "pictures 1 and 2 show first";
    const eng::Json& special = *find(list, text("-Special Puzzle-"));
    EXPECT_EQ(vec(special["position"]), eng::Vec2(540, 2600));
    EXPECT_EQ(special["fontSize"].asNumber(), 120);
    for (int n = 13; n <= 15; ++n) {
        const eng::Json& picture = *byTag(list, n);
        const std::string file = "puzzle/" + std::to_string(n) + ".png";
        EXPECT_EQ(picture["image"].asString(), file);
        EXPECT_EQ(picture["pressed"].asString(), file);
        // One to a row, 750 apart: y is 2100, 1350 and 600.
        EXPECT_EQ(vec(picture["position"]), eng::Vec2(540, 2100 - 750 * float(n - 13))) << n;
        EXPECT_EQ(picture["rotation"].asNumber(), 0);
    }
    const std::vector<const eng::Json*> backs = findAll(list, image("puzzle/back.jpg"));
    ASSERT_EQ(backs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(vec((*backs[k])["anchor"]), eng::Vec2(0.5f, 0));
        // The backgrounds stack at 0, 1920 and 3840 in list coordinates, and so scroll with the
        // pictures.
        EXPECT_NEAR((*backs[k])["position"][1].asNumber(), 1920 * k, 1e-3);
        EXPECT_EQ((*backs[k])["opacity"].asNumber(), 229);
        EXPECT_EQ((*backs[k])["z"].asNumber(), 0);
    }
}

TEST_F(Chooser, TheHeadingFollowsTheStoredLanguage) {
    openChooser(false);
    const eng::Json layer = screen();
    EXPECT_NE(find(layer, text("-Book Puzzle-")), nullptr);
}

struct PickCase {
    int picture;
    const char* transition;
};

void PrintTo(const PickCase& c, std::ostream* out) { *out << c.picture; }

class Pick : public Chooser, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Pick, StoresThePictureAndSlidesItsBoardInFromItsColumnsSide) {
    const PickCase& c = GetParam();
    openChooser();
    const eng::Vec2 at = scrollTo(c.picture);
    const double before = now();
    tap(at);
    EXPECT_EQ(eng::Settings::instance().getInt("puzzleSceneIdx"), c.picture);
    const std::vector<eng::Json> writes = events("settings", before);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1]["op"].asString(), "flush");
    EXPECT_EQ(audio(before), std::vector<std::string>{"effect sound/door.mp3"});
    EXPECT_EQ(sceneChanges(before),
              std::vector<std::string>{std::string("replace PuzzleScene ") + c.transition + " 0.5"});
    run("wait 0.6");
    const eng::Json layer = screen();
    EXPECT_NE(find(layer, image("puzzle/" + std::to_string(c.picture) + ".png")), nullptr);
}

// Odd pictures open from the right and even ones from the left. That matches the columns for 1 and
// 8; 13 and 14 stand in the middle, yet their sides alternate in the same way.
INSTANTIATE_TEST_SUITE_P(Pictures, Pick,
                         ::testing::Values(PickCase{1, "slideFromRight"}, PickCase{8, "slideFromLeft"},
                                           PickCase{13, "slideFromRight"}, PickCase{14, "slideFromLeft"}),
                         [](const ::testing::TestParamInfo<PickCase>& info) {
                             return "picture" + std::to_string(info.param.picture);
                         });

TEST_F(Chooser, ATouchThatScrollsTheListOpensNothingEvenEndingOnItsPicture) {
    openChooser();
    const eng::Json layer = screen();
    const eng::Vec2 at = centre(*byTag(layer, 3));
    const double before = now();
    run("down " + point(at) + "\nframes 1");
    // Ten steps of 30 carry the finger 300 up, enough to scroll the list, which the check below
    // confirms; the second loop brings it back to where it went down.
    for (int step = 1; step <= 10; ++step) moveFinger(at + eng::Vec2(0, 30.0f * step));
    const eng::Json moved = screen();
    EXPECT_GT((*find(moved, [](const eng::Json& n) { return n["type"].asString() == "ScrollView"; }))["scrollPercent"]
                  .asNumber(),
              0);
    for (int step = 9; step >= 0; --step) moveFinger(at + eng::Vec2(0, 30.0f * step));
    // The finger lifts on the point it first touched, so it is the scroll in between that keeps
    // the picture closed. The extra second gives a late scene change time to show.
    run("up " + point(at) + "\nframes 1\nwait 1");
    EXPECT_TRUE(sceneChanges(before).empty());
    EXPECT_TRUE(events("settings", before).empty());
    EXPECT_EQ(screen()["class"].asString(), "PuzzlePickScene");
}

TEST_F(Chooser, TheModeButtonCyclesTheDifficultyStoringEachStepForTheNextPuzzle) {
    openChooser();
    const eng::Json layer = screen();
    const eng::Vec2 at = centre(modeButton(layer));
    // Starting from Easy, four taps go round once and one step further, which leaves Normal for
    // the puzzle opened below. Only the first entry names std::pair; the braced ones take its
    // type.
    for (const auto& [title, stored] :
         {std::pair{"Mode:\nNormal", 1}, {"Mode:\nHard", 2}, {"Mode:\nEasy", 0}, {"Mode:\nNormal", 1}}) {
        const double before = now();
        tap(at);
        const eng::Json after = screen();
        EXPECT_EQ(modeButton(after)["title"].asString(), title);
        const std::vector<eng::Json> writes = events("settings", before);
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0]["key"].asString(), "puzzleDifficulty");
        EXPECT_EQ(writes[0]["value"].asNumber(), stored);
        EXPECT_EQ(writes[1]["op"].asString(), "flush");
    }
    // Picture 1 shows without scrolling, so its place from the dump taken before the mode taps
    // still serves.
    tap(centre(*byTag(layer, 1)));
    run("wait 0.6");
    EXPECT_EQ(puzzle()->getPieceCount(), 16) << "the next puzzle is cut at Normal";
}

TEST_F(Chooser, AStoredDifficultyOutOfRangeShowsNoTitleAndIsStoredAgainUnchanged) {
    launch();
    run("frames 1");
    // Written after the launch and before the chooser is built, so the chooser meets a value
    // outside its three modes, 0 to 2.
    eng::Settings::instance().setInt("puzzleDifficulty", 7);
    eng::Director::instance().replaceScene(PuzzlePickScene::createScene());
    run("frames 1");
    const eng::Json layer = screen();
    EXPECT_EQ(modeButton(layer)["title"].asString(), "");
    const double before = now();
    tap(centre(modeButton(layer)));
    const eng::Json after = screen();
    EXPECT_EQ(modeButton(after)["title"].asString(), "");
    const std::vector<eng::Json> writes = events("settings", before);
    ASSERT_EQ(writes.size(), 2u);
    // The tap neither steps to 8 nor wraps to 0, but the store and the flush still happen.
    EXPECT_EQ(writes[0]["value"].asNumber(), 7);
}

TEST_F(Chooser, HomeSlidesTheTitleInFromTheBottom) {
    openChooser();
    const eng::Json layer = screen();
    const double before = now();
    tap(centre(*find(layer, image("home_s.png"))));
    // Only the first cue is compared, which leaves room for whatever the title plays as it opens.
    EXPECT_EQ(audio(before).front(), "effect sound/door.mp3");
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{"replace Splash slideFromBottom 0.5"});
}

TEST_F(Chooser, TheTitlesPicturePuzzleButtonSlidesTheChooserInFromTheTop) {
    launch();
    run("frames 1");
    eng::Director::instance().replaceScene(Splash::createScene());
    run("frames 1");
    const eng::Json layer = screen();
    const double before = now();
    tap(centre(*find(layer, image("splash/puzzle-en.png"))));
    // The exact list fixes the order too: the door first, then the chooser's music.
    EXPECT_EQ(audio(before), (std::vector<std::string>{"effect sound/door.mp3", "music sound/back2.mp3"}));
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{"replace PuzzlePickScene slideFromTop 0.5"});
}

}  // namespace
