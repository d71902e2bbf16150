// The progress marks: a finished stage marked on its menu button at once and in both languages, the
// ending marking the whole story on the title, a picture marked at the difficulty it was solved at
// only, stores from before the marks and damaged values reading as nothing finished, and the
// parent's reset, which needs a full three-second hold.
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/progressMarks.h"
#include "engine/director/Director.h"
#include "engine/storage/Settings.h"
#include "front/Splash.h"
#include "picture/PuzzlePickScene.h"
#include "story/finish.h"
#include "story/firstPuzzle.h"
#include "story/thirdPuzzle.h"
#include "tests/game/picture_fixture.h"
#include "tests/game/story_fixture.h"

namespace {

// The writes of the store after `since` as "key=value".
std::vector<std::string> writes(const std::vector<eng::Json>& settingsEvents) {
    std::vector<std::string> out;
    for (const eng::Json& e : settingsEvents)
        if (e["op"].asString() == "set") out.push_back(e["key"].asString() + "=" + e["value"].dump());
    return out;
}

// What the marks look like in the tree, for any of the game's fixtures.
template <class Fixture>
class WithMarks : public Fixture {
protected:
    using NodeTest = GameTest::NodeTest;

    static NodeTest named(const std::string& name, int tag = -1) {
        return [name, tag](const eng::Json& n) { return n["name"].asString() == name && n["tag"].asNumber() == tag; };
    }

    // The done mark of a stage button (found by its normal image), shown or not.
    static bool stageMarked(const eng::Json& layer, const std::string& buttonImage) {
        const eng::Json* button = Fixture::find(layer, Fixture::image(buttonImage));
        EXPECT_NE(button, nullptr) << buttonImage;
        if (!button) return false;
        const eng::Json* mark = Fixture::find(*button, named("doneMark"));
        EXPECT_NE(mark, nullptr) << buttonImage;
        return mark && (*mark)["visible"].asBool();
    }

    // The title row as the stages shown done, and whether the whole story's star shows.
    static std::vector<int> titleRow(const eng::Json& layer, bool* storyDone) {
        std::vector<int> done;
        for (int stage = 1; stage <= 6; ++stage) {
            const eng::Json* place = Fixture::find(layer, named("stageMark", stage));
            EXPECT_NE(place, nullptr) << stage;
            if (place && (*place)["image"].asString() == "mark_done.png") done.push_back(stage);
        }
        const eng::Json* story = Fixture::find(layer, named("storyMark"));
        EXPECT_NE(story, nullptr);
        *storyDone = story && (*story)["image"].asString() == "splash/mark_story.png";
        return done;
    }

    void showTitle() {
        eng::Director::instance().replaceScene(Splash::createScene());
        this->run("frames 2");
    }
};

class StoryMarks : public WithMarks<StoryTest> {};

TEST_F(StoryMarks, AFinishedStageIsMarkedOnItsButtonAtOnceAndInBothLanguages) {
    ASSERT_NO_FATAL_FAILURE(open(&thirdPuzzle::createScene));
    EXPECT_FALSE(stageMarked(screen(), "emenu_3.png"));
    openDoor();
    const double before = mark();
    placeAll();
    run("wait 0.6");
    EXPECT_EQ(writes(events("settings", before)), std::vector<std::string>{"doneStory=4"});
    EXPECT_TRUE(stageMarked(screen(), "emenu_3.png")) << "the stage being played, without a rebuild";
    EXPECT_FALSE(stageMarked(screen(), "emenu_1.png"));

    eng::Settings::instance().setBool("kor", true);
    eng::Director::instance().replaceScene(firstPuzzle::createScene());
    run("frames 2");
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(stageMarked(screen(), "kmenu_" + std::to_string(n) + ".png"), n == 3) << "stage " << n;
    showTitle();
    bool storyDone = true;
    EXPECT_EQ(titleRow(screen(), &storyDone), std::vector<int>{3});
    EXPECT_FALSE(storyDone);
}

TEST_F(StoryMarks, TheEndingMarksTheWholeStoryWhenItsButtonShows) {
    ASSERT_NO_FATAL_FAILURE(open(&finish::createScene));
    runUntil(entered + 14.9);
    EXPECT_EQ(eng::Settings::instance().getInt("doneStory"), 0);
    const double before = mark();
    runUntil(entered + 15.1);
    EXPECT_EQ(writes(events("settings", before)), std::vector<std::string>{"doneStory=64"});
    showTitle();
    bool storyDone = false;
    EXPECT_TRUE(titleRow(screen(), &storyDone).empty());
    EXPECT_TRUE(storyDone);
}

TEST_F(StoryMarks, TheResetNeedsAFullThreeSecondHoldAndClearsEveryMark) {
    ASSERT_NO_FATAL_FAILURE(open(&thirdPuzzle::createScene));
    openDoor();
    auto& settings = eng::Settings::instance();
    settings.setInt("doneStory", 127);
    settings.setInt("donePictureEasy", 5);
    settings.setInt("donePictureHard", 1);
    settings.flush();
    run("frames 1");
    EXPECT_TRUE(stageMarked(screen(), "emenu_1.png")) << "the marks follow the store";
    tap(centre(onScreen(image("option.png"))));
    run("wait 0.6");
    ASSERT_EQ(screen()["class"].asString(), "option");
    const eng::Vec2 reset = centre(onScreen(named("resetMarks")));
    const auto fill = [this] { return onScreen(named("resetFill"))["scale"][0].asNumber(); };
    EXPECT_EQ(fill(), 0);

    press(reset);
    run("wait 2.8");
    EXPECT_NEAR(fill(), 2.8 / 3, 0.02) << "the bar fills while held";
    release(reset);
    run("wait 0.3");
    EXPECT_EQ(fill(), 0) << "let go early, it empties";
    tap(reset);
    run("wait 0.3");
    EXPECT_EQ(settings.getInt("doneStory"), 127) << "a short press or an early release clears nothing";

    const double before = mark();
    press(reset);
    run("wait 3.05");
    EXPECT_EQ(fill(), 1);
    EXPECT_EQ(
        writes(events("settings", before)),
        (std::vector<std::string>{"doneStory=0", "donePictureEasy=0", "donePictureNormal=0", "donePictureHard=0"}));
    EXPECT_EQ(events("settings", before).back()["op"].asString(), "flush");
    release(reset);
    tap(centre(onScreen(image("option/back.png"))));
    run("frames 1");
    ASSERT_EQ(screen()["class"].asString(), "thirdPuzzle");
    EXPECT_FALSE(stageMarked(screen(), "emenu_1.png")) << "the stage beneath shows the reset on its return";
}

class PictureMarks : public WithMarks<PictureTest> {
protected:
    // The pictures whose tag shows in the chooser, and each tag's image.
    std::vector<int> tagged(const eng::Json& layer, std::vector<std::string>* images) const {
        std::vector<int> out;
        for (const eng::Json* button :
             findAll(layer, [](const eng::Json& n) { return n["type"].asString() == "Button"; })) {
            const eng::Json* mark = find(*button, named("pictureMark"));
            if (!mark || !(*mark)["visible"].asBool()) continue;
            out.push_back(int((*button)["tag"].asNumber()));
            images->push_back((*mark)["image"].asString());
        }
        return out;
    }
};

TEST_F(PictureMarks, APictureSolvedAtNormalIsMarkedAtNormalOnly) {
    openPuzzle(5, 1);
    const double before = now();
    solve();
    EXPECT_EQ(writes(events("settings", before)), std::vector<std::string>{"donePictureNormal=16"});
    eng::Director::instance().replaceScene(PuzzlePickScene::createScene());
    run("frames 2");

    struct Shown {
        const char* mode;
        std::vector<int> pictures;
        std::string stars;  // the mode button's key and the tags it explains
    };
    const Shown cycle[] = {{"Normal", {5}, "puzzle/mark_2.png"},
                           {"Hard", {}, "puzzle/mark_3.png"},
                           {"Easy", {}, "puzzle/mark_1.png"},
                           {"Normal", {5}, "puzzle/mark_2.png"}};
    for (const Shown& shown : cycle) {
        const eng::Json layer = screen();
        const eng::Json& mode = *find(layer, image("puzzle/modeBtn.png"));
        ASSERT_EQ(mode["title"].asString(), std::string("Mode:\n") + shown.mode);
        std::vector<std::string> images;
        EXPECT_EQ(tagged(layer, &images), shown.pictures) << shown.mode;
        for (const std::string& tag : images) EXPECT_EQ(tag, shown.stars) << shown.mode;
        EXPECT_EQ((*find(mode, named("modeMark")))["image"].asString(), shown.stars) << shown.mode;
        tap(centre(mode));
        run("frames 1");
    }
}

// A store written before the marks existed, damaged values and good ones, read at launch from the
// file; each key stands on its own.
struct StoredCase {
    const char* name;
    const char* file;
    std::vector<int> stages;
    bool story;
    std::vector<int> easy, normal, hard;
    int storyAfterMarkingTwo;
    friend void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }
};

class StoredMarks : public WithMarks<GameTest>, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredMarks, ReadAsFinishedOnlyWhatIsOneOfOurBitSets) {
    const StoredCase& c = GetParam();
    std::ofstream(dataDir / "settings.json") << c.file;
    ASSERT_NO_FATAL_FAILURE(launch());
    run("frames 1");
    showTitle();
    for (const std::string& write : writes(events("settings")))
        EXPECT_NE(write.rfind("done", 0), 0u) << "nothing rewritten: " << write;

    bool storyDone = !c.story;
    EXPECT_EQ(titleRow(screen(), &storyDone), c.stages);
    EXPECT_EQ(storyDone, c.story);
    progressMarks marks;
    const std::vector<int>* byDifficulty[] = {&c.easy, &c.normal, &c.hard};
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        std::vector<int> done;
        for (int picture = 0; picture <= 16; ++picture)
            if (marks.isPictureDone(picture, difficulty)) done.push_back(picture);
        EXPECT_EQ(done, *byDifficulty[difficulty]) << "difficulty " << difficulty;
    }
    EXPECT_FALSE(marks.isPictureDone(1, 3));
    EXPECT_FALSE(marks.isStageDone(0));
    EXPECT_FALSE(marks.isStageDone(7));

    marks.markStage(2);
    EXPECT_EQ(eng::Settings::instance().getInt("doneStory"), c.storyAfterMarkingTwo);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoredMarks,
    ::testing::Values(
        StoredCase{"beforeTheMarks",
                   R"({"firstStart":true,"kor":false,"sound":true,"gameCount":3,"tutorial":true,"puzzleSceneIdx":4,)"
                   R"("puzzleDifficulty":2})",
                   {},
                   false,
                   {},
                   {},
                   {},
                   2},
        StoredCase{"damaged",
                   R"({"firstStart":true,"doneStory":true,"donePictureEasy":-1,"donePictureNormal":32768,)"
                   R"("donePictureHard":2})",
                   {},
                   false,
                   {},
                   {},
                   {2},
                   2},
        StoredCase{"storyBitsNotOurs",
                   R"({"firstStart":true,"doneStory":133,"donePictureNormal":16385})",
                   {},
                   false,
                   {},
                   {1, 15},
                   {},
                   2},
        StoredCase{"good",
                   R"({"firstStart":true,"doneStory":69,"donePictureEasy":5,"donePictureHard":16384})",
                   {1, 3},
                   true,
                   {1, 3},
                   {},
                   {15},
                   71}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

}  // namespace
