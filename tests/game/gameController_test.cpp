// The shared game state: the placed-part count and the pacing of interstitials by the stored count
// of story-stage set-ups. Each case has an engine of its own, so the instance starts fresh.
#include <gtest/gtest.h>

#include <vector>

#include "app/gameController.h"
#include "engine/automation/EventLog.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"

namespace {

// Checks when the game shows an interstitial and how it counts placed parts, driving the singleton
// over settings held in memory. A pacing case seeds the stored count, plays five stage set-ups and
// reads the outcome from the captured event log and the settings. Creating the instance adds one
// to the stored count and each set-up adds another, so the seed must be written before the first
// getInstance call.
struct Pacing {
    const char* name;
    int stored;  // -1: absent (a fresh installation)
    std::vector<int> adsAtStage;
    int storedAfterFive;
};
void PrintTo(const Pacing& c, std::ostream* out) { *out << c.name; }

class GameControllerPacing : public ::testing::TestWithParam<Pacing> {
protected:
    void SetUp() override {
        eng::Settings::instance().openInMemory();
        if (GetParam().stored >= 0) eng::Settings::instance().setInt("gameCount", GetParam().stored);
        // Capture must be on before the first game call, because both helpers below read only what
        // the log has captured.
        eng::EventLog::instance().setCapture(true);
    }

    eng::Engine engine;

    static int interstitials() {
        int count = 0;
        for (const eng::Json& event : eng::EventLog::instance().captured())
            if (event["kind"].asString() == "host" && event["method"].asString() == "showInterstitial") count++;
        return count;
    }

    // The last settings events: the stored count is written, then flushed.
    static void expectCountStored(int value) {
        std::vector<eng::Json> writes;
        for (const eng::Json& event : eng::EventLog::instance().captured())
            if (event["kind"].asString() == "settings") writes.push_back(event);
        // ASSERT leaves the helper when there are fewer than two writes, so size() - 2 below
        // cannot wrap round.
        ASSERT_GE(writes.size(), 2u);
        const eng::Json& set = writes[writes.size() - 2];
        EXPECT_EQ(set["key"].asString(), "gameCount");
        EXPECT_EQ(set["value"].asNumber(), value);
        EXPECT_EQ(writes.back()["op"].asString(), "flush");
    }
};

TEST_P(GameControllerPacing, FiveStageSetUpsShowInterstitialsAtEveryFifthCount) {
    const Pacing& pacing = GetParam();
    std::vector<int> shown(5, 0), expected(5, 0);
    for (int stage : pacing.adsAtStage) expected[stage - 1] = 1;
    for (int stage = 1; stage <= 5; stage++) {
        const int before = interstitials();
        // The ad check sees the count before this stage adds to it. With 3 stored, creation makes
        // it 4, so stage 1 checks 4 and stage 2 checks 5 and shows the ad.
        gameController::getInstance()->showAdsRandom();
        gameController::getInstance()->initPuzzleCount();
        shown[stage - 1] = interstitials() - before;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(eng::Settings::instance().getInt("gameCount"), pacing.storedAfterFive);
    expectCountStored(pacing.storedAfterFive);
}

// The final count is the seed plus 1 for creation and 5 for the stages: 3 gives 9, and 9 gives 15.
// That 15 shows no second ad, as no check follows the fifth set-up.
INSTANTIATE_TEST_SUITE_P(Installations, GameControllerPacing,
                         ::testing::Values(Pacing{"fresh", -1, {5}, 6}, Pacing{"restartAfterThree", 3, {2}, 9},
                                           Pacing{"countNine", 9, {1}, 15}),
                         [](const ::testing::TestParamInfo<Pacing>& info) { return info.param.name; });

TEST(GameController, CountsPlacedPartsOfTheCurrentStageOnly) {
    eng::Engine engine;
    eng::Settings::instance().openInMemory();
    gameController* game = gameController::getInstance();
    EXPECT_EQ(game, gameController::getInstance());
    EXPECT_EQ(game->getPuzzleCount(), 0);
    EXPECT_EQ(eng::Settings::instance().getInt("gameCount"), 1) << "creation counts once";
    game->plusPuzzleCount();
    game->plusPuzzleCount();
    EXPECT_EQ(game->getPuzzleCount(), 2);
    game->initPuzzleCount();
    EXPECT_EQ(game->getPuzzleCount(), 0);
    game->plusPuzzleCount();
    EXPECT_EQ(game->getPuzzleCount(), 1);
    // One for creation and one for the single initPuzzleCount; plusPuzzleCount leaves the stored
    // count alone.
    EXPECT_EQ(eng::Settings::instance().getInt("gameCount"), 2);
}

}  // namespace
