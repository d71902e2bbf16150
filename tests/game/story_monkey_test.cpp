// A monkey in every story scene: random touches of up to four fingers for ten simulated minutes per
// scene, the menu and pop-up buttons included. Whatever happens, the placed count never exceeds the
// stage's ending count and every part rests at its start, under a finger that holds it, or placed on
// its target; the sanitizers watch for crashes and leaks across all the scene changes.
#include <map>
#include <random>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "story/fifthPuzzle.h"
#include "story/finish.h"
#include "story/firstPuzzle.h"
#include "story/fourthPuzzle.h"
#include "story/puzzle.h"
#include "story/secondPuzzle.h"
#include "story/sixthPuzzle.h"
#include "story/thirdPuzzle.h"
#include "tests/game/story_fixture.h"

namespace {

struct Scene {
    const char* name;
    StoryTest::SceneFactory factory;
};

void PrintTo(const Scene& s, std::ostream* out) { *out << s.name; }

class Monkey : public StoryTest, public ::testing::WithParamInterface<Scene> {
protected:
    void touch(eng::TouchPhase phase, int finger, eng::Vec2 at) {
        host->touch(phase, finger, eng::Director::instance().view()->designToFrame(at));
    }
    eng::Vec2 anywhere() {
        return {std::uniform_real_distribution<float>(-20, 1100)(random),
                std::uniform_real_distribution<float>(-20, 1940)(random)};
    }
    // Mostly where a child would touch: on a part, or towards the place of one.
    eng::Vec2 somewhere(bool towardsPlace) {
        const auto& all = pieces();
        if (all.empty() || chance(0.3)) return anywhere();
        const puzzle& p = *all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)];
        const eng::Vec2 at = towardsPlace ? p.getPartnerPuzzle()->position() : p.getPuzzle()->position();
        return at + eng::Vec2(std::uniform_real_distribution<float>(-60, 60)(random),
                              std::uniform_real_distribution<float>(-60, 60)(random));
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    // One random touch event, or none.
    void act() {
        const int finger = std::uniform_int_distribution<int>(0, 3)(random);
        const auto down = fingers.find(finger);
        if (down == fingers.end()) {
            if (!chance(0.15)) return;
            const eng::Vec2 at = somewhere(false);
            touch(eng::TouchPhase::Began, finger, at);
            if (chance(0.3)) touch(eng::TouchPhase::Ended, finger, at);  // a tap
            else fingers[finger] = at;
        } else if (chance(0.05)) {
            touch(chance(0.2) ? eng::TouchPhase::Cancelled : eng::TouchPhase::Ended, finger, down->second);
            fingers.erase(down);
        } else if (chance(0.5)) {
            const eng::Vec2 at = chance(0.3)
                                     ? somewhere(true)
                                     : down->second + eng::Vec2(std::uniform_real_distribution<float>(-40, 40)(random),
                                                                std::uniform_real_distribution<float>(-40, 40)(random));
            touch(eng::TouchPhase::Moved, finger, at);
            down->second = at;
        }
    }

    // Back into a story scene when the monkey has left for the title or the options.
    void comeBack() {
        eng::Director& director = eng::Director::instance();
        if (director.isInTransition()) return;
        const std::string screen = director.runningScene()->children().at(0)->className();
        if (screen == "option") {
            director.popScene();
        } else if (screen != "finish" && !stage()) {
            director.replaceScene(GetParam().factory());
        } else {
            return;
        }
        fingers.clear();
        ++returns;
    }

    void checkInvariants() {
        storyStage* s = stage();
        if (!s) return;
        ASSERT_LE(placed(), s->getEndingCount());
        for (const auto& p : s->getPieces()) {
            const eng::Vec2 at = p->getPuzzle()->position();
            if (p->placed()) {
                ASSERT_EQ(at, p->getPartnerPuzzle()->position()) << p->getImageName() << " placed off its target";
                continue;
            }
            bool held = false;
            for (const auto& [id, finger] : fingers) held = held || at.distance(finger) < 1e-2f;
            ASSERT_TRUE(at == p->start() || held)
                << p->getImageName() << " at " << at.x << "," << at.y << ": neither at its start nor under a finger";
        }
        most = std::max(most, placed());
    }

    std::mt19937 random{20261222};
    std::map<int, eng::Vec2> fingers;
    int returns = 0;
    int most = 0;
};

TEST_P(Monkey, TenMinutesOfRandomFingersBreakNothing) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().factory));
    const int frames = 10 * 60 * 60;
    for (int frame = 0; frame < frames; ++frame) {
        for (int events = std::uniform_int_distribution<int>(0, 2)(random); events > 0; --events) act();
        if (chance(0.0005)) host->keyBack();
        ASSERT_TRUE(host->runFrame());
        comeBack();
        ASSERT_NO_FATAL_FAILURE(checkInvariants()) << "frame " << frame;
    }
    EXPECT_GT(returns, 0) << "the monkey found a way out of the scene";
    if (std::string(GetParam().name) != "finish") {
        EXPECT_GT(most, 0) << "the monkey placed parts";
    }
}

const Scene scenes[] = {
    {"firstPuzzle", &firstPuzzle::createScene}, {"secondPuzzle", &secondPuzzle::createScene},
    {"thirdPuzzle", &thirdPuzzle::createScene}, {"fourthPuzzle", &fourthPuzzle::createScene},
    {"fifthPuzzle", &fifthPuzzle::createScene}, {"sixthPuzzle", &sixthPuzzle::createScene},
    {"finish", &finish::createScene},
};

INSTANTIATE_TEST_SUITE_P(EveryStoryScene, Monkey, ::testing::ValuesIn(scenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
