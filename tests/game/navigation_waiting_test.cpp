// Moves into a screen whose files are still on their way: the loading picture until they have
// arrived, then the screen, nothing logged as missing meanwhile; packages of the other language and
// of other screens hold nothing up; the options wait over the stage they were opened from.
#include <filesystem>

#include "app/navigation.h"
#include "engine/director/Director.h"
#include "engine/platform/Packages.h"
#include "tests/game/GameTest.h"

namespace {

namespace fs = std::filesystem;

class Waiting : public GameTest {
protected:
    // Launches on a tree lacking `files`, expected in a package of `group` in `language` (as the
    // page's host expects them: before the launch).
    void launchWithout(const std::vector<std::string>& files, const std::string& group, const std::string& language) {
        missing = files;
        assets = assetsWithout(files);
        LaunchOptions options;
        options.assets = assets.string();
        startHost(options);
        eng::Packages::instance().expect({"held", group, language, files, 1000});
        launchGame();
        run("frames 1");
    }

    // The files in place, and the package reported.
    void arrive(double bytes = 1000) {
        for (const std::string& file : missing) fs::create_symlink(fs::path(BRASSLO_TEST_ASSETS) / file, assets / file);
        eng::Packages::instance().received("held", bytes);
        eng::Packages::instance().arrived("held");
    }

    std::string running() const { return screen()["class"].asString(); }

    bool loggedMissing() const {
        for (const std::string& line : logs())
            for (const std::string& file : missing)
                if (line.find(file) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> missing;
    fs::path assets;
};

const std::vector<std::string> kStageOne = {"p1/robot.png", "p1/result.png", "p1_text_e.png", "sound/p1_n_e.mp3"};

TEST_F(Waiting, AStageWaitsBehindTheLoadingPictureUntilItsFilesArrive) {
    launchWithout(kStageOne, "stage1", "en");
    navigation::goToStage(1);
    run("wait 2");
    ASSERT_EQ(running(), "loadingPicture");
    const eng::Json bar = onScreen([](const eng::Json& n) { return n["name"].asString() == "progress"; });
    EXPECT_EQ(bar["scale"][0].asNumber(), 0);
    eng::Packages::instance().received("held", 500);
    run("wait 0.2");
    EXPECT_EQ(onScreen([](const eng::Json& n) { return n["name"].asString() == "progress"; })["scale"][0].asNumber(),
              0.5);
    EXPECT_FALSE(onScreen([](const eng::Json& n) { return n["name"].asString() == "no signal"; })["visible"].asBool());
    eng::Packages::instance().setWaitingForNetwork(true);
    run("wait 0.2");
    EXPECT_TRUE(onScreen([](const eng::Json& n) { return n["name"].asString() == "no signal"; })["visible"].asBool());

    arrive();
    run("wait 1");
    ASSERT_EQ(running(), "firstPuzzle");
    const eng::Json robot = onScreen(image("p1/robot.png"));
    EXPECT_GT(robot["size"][0].asNumber(), 0) << "the outline is drawn";
    EXPECT_FALSE(loggedMissing());
}

TEST_F(Waiting, FilesOfTheOtherLanguageOrAnotherScreenHoldNothingUp) {
    for (const auto& [group, language] : {std::pair{"stage1", "ko"}, std::pair{"stage2", "en"}}) {
        SCOPED_TRACE(group + std::string(" ") + language);
        launchWithout({}, group, language);
        navigation::goToStage(1);
        run("wait 1");
        EXPECT_EQ(running(), "firstPuzzle");
    }
}

TEST_F(Waiting, OptionsWaitOverTheStageAndGoBackToIt) {
    launchWithout({"option/option_back.jpg"}, "options", "");
    navigation::goToStage(1);
    run("wait 1");
    navigation::openOptions();
    run("wait 1");
    ASSERT_EQ(running(), "loadingPicture");
    arrive();
    run("wait 1");
    ASSERT_EQ(running(), "option");
    EXPECT_EQ(eng::Director::instance().sceneStack().size(), 2u);
    navigation::closeOptions();
    run("wait 1");
    EXPECT_EQ(running(), "firstPuzzle");
    EXPECT_FALSE(loggedMissing());
}

// A sound the launch preloads before its package has come plays once it has.
TEST_F(Waiting, ASoundPreloadedOnItsWayIsLoadedWhenItComes) {
    launchWithout({"sound/door.mp3"}, "common", "");
    arrive();
    navigation::goHome();  // the title opens the door
    run("wait 1");
    EXPECT_FALSE(loggedMissing());
    bool played = false;
    for (const std::string& a : audio()) played = played || a == "effect sound/door.mp3";
    EXPECT_TRUE(played);
}

}  // namespace
