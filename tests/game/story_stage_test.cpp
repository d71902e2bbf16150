// The six story stages: each completes when its own number of parts is placed, shows its robot with
// fire and the pop-up, and leads on; the fixed parts; stage two's variants; the reports to the host;
// the Back key.
#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "front/Splash.h"
#include "story/fifthPuzzle.h"
#include "story/firstPuzzle.h"
#include "story/fourthPuzzle.h"
#include "story/puzzle.h"
#include "story/secondPuzzle.h"
#include "story/sixthPuzzle.h"
#include "story/thirdPuzzle.h"
#include "tests/game/story_fixture.h"

namespace {

// Plays whole stages with scripted touches and checks both what is on screen and what is reported
// to the host. The table of stages feeds one shared completion test, which places the parts, waits
// for the finished picture and follows the next button. Further tests cover the layout on several
// screens, the two arrangements of stage two, the fixed parts, the way from the splash to stage
// five, and the Back key. Expected part positions come from stageTableOf, so they follow the stage
// data. Logs are read from the time in entered, which has to belong to the scene being checked.
struct StageCase {
    int n;
    StoryTest::SceneFactory factory;
    const char* cls;
    eng::Color3B colour;
    // Also the expected size of pieces(): fixed parts are drawn but not listed there, so they
    // don't count.
    int endingCount;
    // True asks for exactly one ending report by the time the picture is up, false for none at
    // all.
    bool logsEnding;
    int pictureZ;
    const char* next;
    // The expected text is built for 0.5 or else 2.5 only, so a third value here needs a change in
    // the completion test as well.
    double nextFade;
};

const StageCase stages[] = {
    {1, &firstPuzzle::createScene, "firstPuzzle", {60, 180, 118}, 6, true, 5, "secondPuzzle", 0.5},
    {2, &secondPuzzle::createScene, "secondPuzzle", {204, 82, 43}, 6, true, 4, "thirdPuzzle", 0.5},
    {3, &thirdPuzzle::createScene, "thirdPuzzle", {255, 193, 12}, 3, false, 4, "fourthPuzzle", 0.5},
    {4, &fourthPuzzle::createScene, "fourthPuzzle", {45, 207, 254}, 5, true, 4, "fifthPuzzle", 0.5},
    {5, &fifthPuzzle::createScene, "fifthPuzzle", {254, 237, 145}, 3, true, 4, "sixthPuzzle", 0.5},
    {6, &sixthPuzzle::createScene, "sixthPuzzle", {217, 111, 247}, 5, false, 4, "finish", 2.5},
};

// GoogleTest finds this overload through the argument's type and prints the class name for a
// failing case; without it the struct would appear as raw bytes.
void PrintTo(const StageCase& c, std::ostream* out) { *out << c.cls; }

class Stage : public StoryTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(Stage, CompletesWithItsOwnPartsThenShowsItsRobotWithFireAndLeadsOn) {
    const StageCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(c.factory));
    const std::vector<std::string> calls = hostCalls();
    // Counted, not just searched for, so that a second report for the same stage fails too.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "requestSceneEventFirebase " + std::to_string(c.n)), 1);
    const eng::Json layer = screen();
    EXPECT_EQ(layer["type"].asString(), "LayerColor");
    EXPECT_EQ(layer["color"][0].asNumber(), c.colour.r);
    EXPECT_EQ(layer["color"][1].asNumber(), c.colour.g);
    EXPECT_EQ(layer["color"][2].asNumber(), c.colour.b);
    const std::string folder = "p" + std::to_string(c.n) + "/";
    const eng::Json outline = nodeAt(folder + "robot.png", onPhone(outlineOffset));
    ASSERT_FALSE(outline.isNull());
    EXPECT_EQ(outline["z"].asNumber(), 2);
    openDoor();
    // The tutorial belongs to stage one; left up, its panel would swallow the first drag.
    if (c.n == 1) dismissTutorial();

    ASSERT_EQ(int(pieces().size()), c.endingCount);
    // Starts at 1 and keeps part 0 back, so the stage stands one short of its count while the wait
    // below gives a premature ending time to appear.
    for (size_t i = 1; i < pieces().size(); ++i) place(*pieces()[i]);
    ASSERT_EQ(placed(), c.endingCount - 1);
    run("wait 1.5");
    EXPECT_TRUE(endings(entered).empty());
    EXPECT_TRUE(node(image(folder + "result.png")).isNull()) << "one part short is not complete";

    place(*pieces()[0]);
    const double last = mark();
    EXPECT_EQ(placed(), c.endingCount);
    // Time runs from the last placed part: 4.1 s later the picture, the fire and the pop-up must
    // all be there.
    runUntil(last + 4.1);
    EXPECT_EQ(endings(entered).size(), c.logsEnding ? 1u : 0u);
    const eng::Json robot = nodeAt(folder + "result.png", onPhone(stageTableOf(c.n).pictureOffset));
    ASSERT_FALSE(robot.isNull());
    EXPECT_EQ(robot["z"].asNumber(), c.pictureZ);
    const eng::Json fire = node(image("fire.png"));
    ASSERT_FALSE(fire.isNull());
    EXPECT_EQ(fire["particles"]["preset"].asString(), "fire");
    EXPECT_EQ(vec(fire["position"]), onPhone(outlineOffset));
    EXPECT_EQ(fire["z"].asNumber(), 1);
    EXPECT_EQ(fire["scale"][0].asNumber(), 8);
    EXPECT_EQ(fire["particles"]["speed"].asNumber(), 60);
    const eng::Json shown = popUp();
    EXPECT_EQ(shown["z"].asNumber(), 20);

    const double before = mark();
    // Searches only the pop-up's own subtree, so a next button elsewhere on the screen can't be
    // tapped by mistake.
    run("tap " + point(centre(*find(shown, image("next.png")))) + "\nframes 1");
    const std::string change = "replace " + std::string(c.next) + " fade " + (c.nextFade == 0.5 ? "0.5" : "2.5");
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{change});
    const std::vector<std::string> sounds = audio(before);
    // The sound is expected on leaving stage six; the other stages must not play it, hence a count
    // of 0.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "effect sound/rock_and_roll_e.mp3"), c.n == 6 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(AllSix, Stage, ::testing::ValuesIn(stages),
                         [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.cls); });

class Stages : public StoryTest {};

struct Screen {
    const char* name;
    eng::Size frame;
    // Expected design width for the frame. The tablet gives 1536 * 1920 / 2048 = 1440. The same
    // sum would give 960 for the tall frame, yet its width is expected to stay at 1080.
    float W;
};

void PrintTo(const Screen& s, std::ostream* out) { *out << s.name; }

class OnScreen : public StoryTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(OnScreen, TheStageStaysCentredAndItsPartsFollowTheFinger) {
    const Screen& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(&thirdPuzzle::createScene, {c.frame}));
    const float cx = c.W / 2;
    EXPECT_FALSE(nodeAt("p3/robot.png", eng::Vec2(cx, 960) + outlineOffset).isNull()) << "the outline";
    const eng::Json bar =
        node([](const eng::Json& n) { return n["type"].asString() == "Layout" && n["z"].asNumber() == 1; });
    EXPECT_EQ(vec(bar["position"]), eng::Vec2(cx, 1920 - 205));
    ASSERT_EQ(pieces().size(), 3u);
    const partPlace& first = stageTableOf(3).variants[0][0];
    // The position check below holds only for a start measured from the bottom edge; a table entry
    // measured from the centre stops the test here.
    ASSERT_FALSE(first.start.fromCentre);
    // On the tablet cx is 720 against 540 on the phone, so the same offset lands 180 further right
    // at an unchanged height.
    EXPECT_EQ(pieces()[0]->start(), eng::Vec2(cx, 0) + first.start.offset)
        << "absolute heights keep their distance from the bottom";
    EXPECT_EQ(pieces()[0]->getPartnerPuzzle()->position(), eng::Vec2(cx, 960) + first.at);
    openDoor();
    placeAll();
    EXPECT_EQ(placed(), 3) << "drags through the screen's own scale place every part";
}

INSTANTIATE_TEST_SUITE_P(PhoneTabletTall, OnScreen,
                         ::testing::Values(Screen{"phone", {1080, 1920}, 1080}, Screen{"tablet", {1536, 2048}, 1440},
                                           Screen{"tall", {1080, 2160}, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// Sets up the scene again and again until both variants have come up, and plays each of them
// through once.
TEST_F(Stages, StageTwoDrawsWhichArmAndHandPartsAreAlreadyInPlace) {
    ASSERT_NO_FATAL_FAILURE(open(&secondPuzzle::createScene));
    struct Part {
        std::string image;
        eng::Vec2 place;
    };
    // Each set has two of the four arm and hand parts loose and the other two fixed, where the other
    // set has them the other way round.
    std::vector<Part> loose[2], fixedInPlace[2];
    for (int v = 0; v < 2; ++v) {
        // The condition picks one of the two arrays and v then picks the variant. Table order is
        // kept, and the comparisons by index below rely on it.
        for (const partPlace& p : stageTableOf(2).variants[v])
            (p.fixed ? fixedInPlace : loose)[v].push_back({p.image, onPhone(p.at)});
        ASSERT_EQ(fixedInPlace[v].size(), 2u);
        ASSERT_EQ(loose[v].size(), 6u);
    }
    // The first two loose entries of one variant must be the fixed pair of the other, in the same
    // order.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fixedInPlace[0][i].image, loose[1][i].image);
        EXPECT_EQ(fixedInPlace[1][i].image, loose[0][i].image);
    }
    bool seen[2] = {false, false};
    // Ends as soon as both variants were seen. Forty set-ups bound the search, and the last check
    // of the test fails if one variant never came.
    for (int setUp = 0; setUp < 40 && !(seen[0] && seen[1]); ++setUp) {
        eng::Director::instance().replaceScene(secondPuzzle::createScene());
        run("frames 1");
        // The scene is replaced without open, so the start time is renewed by hand. Otherwise the
        // second variant would also count the first one's ending and find 2.
        entered = now();
        // The cast is unchecked: it relies on the running stage being the secondPuzzle that was
        // just put in.
        const int v = static_cast<secondPuzzle*>(stage())->getVariant();
        if (seen[v]) continue;
        seen[v] = true;
        SCOPED_TRACE("variant " + std::to_string(v));
        for (const Part& p : fixedInPlace[v]) {
            const eng::Json node = nodeAt(p.image, p.place);
            ASSERT_FALSE(node.isNull()) << p.image << " drawn in place";
            EXPECT_EQ(node["z"].asNumber(), 3);
            EXPECT_EQ(node["listeners"].asNumber(), 0);
        }
        ASSERT_EQ(pieces().size(), 6u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(pieces()[i]->getImageName(), loose[v][i].image);
            EXPECT_EQ(pieces()[i]->getPartnerPuzzle()->position(), loose[v][i].place);
        }
        openDoor();
        placeAll();
        EXPECT_EQ(placed(), 6);
        // By 3.1 s the fade must be over, since the check accepts exactly 0 or 255 and nothing
        // between.
        runUntil(now() + 3.1);
        // The feet fade out with the completed picture fading in; the other parts stay.
        for (size_t i = 0; i < 6; ++i) {
            const eng::Json node = nodeAt(pieces()[i]->getImageName(), pieces()[i]->getPartnerPuzzle()->position());
            // Indices 4 and 5 are the feet in both variants, so the order of the loose parts in
            // the table matters here.
            EXPECT_EQ(node["opacity"].asNumber(), i >= 4 ? 0 : 255) << pieces()[i]->getImageName();
        }
        EXPECT_EQ(endings(entered).size(), 1u);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(Stages, StageFivesFixedEyeTurnsForEverAndStageSixsBodyIsDrawnInPlace) {
    ASSERT_NO_FATAL_FAILURE(open(&fifthPuzzle::createScene));
    const partPlace& eyeInPlace = stageTableOf(5).variants[0].front();
    ASSERT_TRUE(eyeInPlace.fixed);
    // Looks the node up again on each call, because the Json is a snapshot whose rotation doesn't
    // change.
    const auto eye = [this, &eyeInPlace] {
        const eng::Json node = nodeAt("p5/eye.png", onPhone(eyeInPlace.at));
        EXPECT_EQ(node["listeners"].asNumber(), 0);
        return node["rotation"].asNumber();
    };
    runUntil(entered + 1.0);
    EXPECT_NEAR(eye(), 80, 2);
    runUntil(entered + 1.5);
    // 40 degrees, half a second after 80, shows the eye on its way back. Both readings depend on
    // the time since the scene began, so they are taken before the door is opened.
    EXPECT_NEAR(eye(), 40, 2);
    openDoor();
    placeAll();
    runUntil(now() + 4.0);
    ASSERT_FALSE(node(image("p5/result.png")).isNull());
    const double before = eye();
    run("wait 0.3");
    EXPECT_NE(eye(), before) << "still turning after completion";

    eng::Director::instance().replaceScene(sixthPuzzle::createScene());
    run("frames 1");
    const partPlace& bodyInPlace = stageTableOf(6).variants[0][2];
    // Guards the index: if the table is reordered, the test stops here with a clear cause and not
    // in the node search.
    ASSERT_TRUE(bodyInPlace.fixed);
    const eng::Json body = nodeAt(bodyInPlace.image, onPhone(bodyInPlace.at));
    ASSERT_FALSE(body.isNull());
    EXPECT_EQ(body["z"].asNumber(), 3);
    EXPECT_EQ(body["listeners"].asNumber(), 0);
}

TEST_F(Stages, AFreshInstallationShowsOneInterstitialInStagesOneToFiveAtTheFifth) {
    // The final counter and the place of the interstitial hold only for a fresh start, so the
    // stages are entered one after another from the splash.
    ASSERT_NO_FATAL_FAILURE(launch());
    run("frames 1");
    eng::Director::instance().replaceScene(Splash::createScene());
    run("frames 1");
    run("tap " + point(centre(node(image("splash/start-en.png")))) + "\nwait 0.6");
    ASSERT_EQ(screenClass(), "firstPuzzle");
    // Here next is the stage to go to, so each pass begins in stage next - 1; that is why the
    // tutorial is dismissed in the pass for 2.
    for (int next = 2; next <= 5; ++next) {
        openDoor();
        if (next == 2) dismissTutorial();
        // The button tagged 11 is tapped and given 1.1 s before stage four's menu button is looked
        // up; the pass for stage five does without it.
        if (next == 4) {
            const eng::Json right =
                node([](const eng::Json& b) { return b["type"].asString() == "Button" && b["tag"].asNumber() == 11; });
            run("tap " + point(centre(right)) + "\nwait 1.1");
        }
        // The tag alone might match another kind of button, so the image name has to contain menu_
        // as well.
        const eng::Json button = node([next](const eng::Json& b) {
            return b["type"].asString() == "Button" && b["tag"].asNumber() == next &&
                   b["image"].asString().find("menu_") != std::string::npos;
        });
        ASSERT_FALSE(button.isNull());
        run("tap " + point(centre(button)) + "\nwait 0.6");
    }
    ASSERT_EQ(screenClass(), "fifthPuzzle");
    // Comparing the whole list fixes the order too: the interstitial comes between the reports of
    // stages four and five, and a second one would fail.
    EXPECT_EQ(hostCalls(), (std::vector<std::string>{"requestSceneEventFirebase 1", "requestSceneEventFirebase 2",
                                                     "requestSceneEventFirebase 3", "requestSceneEventFirebase 4",
                                                     "showInterstitial", "requestSceneEventFirebase 5"}));
    EXPECT_EQ(eng::Settings::instance().getInt("gameCount"), 6);
}

TEST_F(Stages, TheBackKeyDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(open(&thirdPuzzle::createScene));
    // Kept to compare after both key presses, one before the door opens and one with a part
    // placed: the same pointer shows that the stage was not rebuilt.
    storyStage* before = stage();
    run("key back\nframes 1");
    openDoor();
    place(*pieces()[0]);
    run("key back\nwait 1");
    EXPECT_TRUE(sceneChanges(entered).empty());
    EXPECT_EQ(stage(), before);
    EXPECT_TRUE(pieces()[0]->placed());
}

}  // namespace
