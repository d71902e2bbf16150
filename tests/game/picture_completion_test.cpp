// The finished board: it completes once, in the pass of the last snap; the title in the stored
// language, replay and the next chain; the pending hint; the left arrow's way back.
#include <algorithm>

#include "engine/director/Director.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Texture.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "picture/PuzzleScene.h"
#include "tests/game/picture_fixture.h"

namespace {

int cues(const std::vector<std::string>& audio, const std::string& cue) {
    return int(std::count(audio.begin(), audio.end(), cue));
}

struct EndCase {
    int stored;
    bool korean;
    const char* title;
    int next;  // 0: no next button
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.stored << (c.korean ? " ko" : " en"); }

class Finished : public PictureTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(Finished, ShowsTheTitleInTheStoredLanguageAndNextOpensTheFollowingPicture) {
    const EndCase& c = GetParam();
    openPuzzle(c.stored, 0, c.korean);
    solve();
    const eng::Json layer = screen();
    const eng::Json* title = find(layer, [](const eng::Json& n) { return n["type"].asString() == "Label"; });
    ASSERT_NE(title, nullptr);
    EXPECT_EQ((*title)["text"].asString(), c.title);
    EXPECT_EQ(vec((*title)["position"]), eng::Vec2(540, 1800));
    EXPECT_EQ((*title)["z"].asNumber(), 4);
    EXPECT_EQ((*title)["fontSize"].asNumber(), 90);
    EXPECT_EQ((*title)["outlineWidth"].asNumber(), 5);

    const eng::Json* replay = find(layer, image("replay.png"));
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(vec((*replay)["position"]), eng::Vec2(240, 300));
    EXPECT_FLOAT_EQ(float((*replay)["scale"][0].asNumber()), 0.6f);
    const eng::Json* next = find(layer, image("next.png"));
    ASSERT_EQ(next != nullptr, c.next != 0);
    if (!next) return;
    EXPECT_EQ(vec((*next)["position"]), eng::Vec2(840, 300));
    EXPECT_EQ((*next)["pressed"].asString(), "next_s.png");

    const double before = now();
    tap(centre(*next));
    EXPECT_EQ(eng::Settings::instance().getInt("puzzleSceneIdx"), c.next);
    const std::vector<eng::Json> writes = events("settings", before);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1]["op"].asString(), "flush");
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{"replace PuzzleScene slideFromBottom 0.5"});
    run("wait 0.6");
    const eng::Json following = screen();
    EXPECT_NE(find(following, image("puzzle/" + std::to_string(c.next) + ".png")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPicture, Finished,
    ::testing::Values(EndCase{1, false, "Frame", 3}, EndCase{1, true, "뼈대", 3}, EndCase{2, false, "Bone", 4},
                      EndCase{2, true, "뼈", 4}, EndCase{3, false, "Joint", 5}, EndCase{3, true, "관절", 5},
                      EndCase{4, false, "Joint", 6}, EndCase{4, true, "관절", 6}, EndCase{5, false, "Power", 7},
                      EndCase{5, true, "파워", 7}, EndCase{6, false, "Heart", 8}, EndCase{6, true, "심장", 8},
                      EndCase{7, false, "Equipment", 9}, EndCase{7, true, "기계장치", 9},
                      EndCase{8, false, "Muscle", 10}, EndCase{8, true, "근육", 10}, EndCase{9, false, "Brain", 11},
                      EndCase{9, true, "머리&컴퓨터", 11}, EndCase{10, false, "Brain", 12},
                      EndCase{10, true, "머리&뇌", 12}, EndCase{11, false, "Complete!", 0},
                      EndCase{11, true, "완성!", 0}, EndCase{12, false, "Complete!", 0}, EndCase{12, true, "완성!", 0},
                      EndCase{13, false, "Monster is coming", 14}, EndCase{13, true, "괴물이 나타났어요!", 14},
                      EndCase{14, false, "Monster vs Robot", 15}, EndCase{14, true, "괴물 vs 로봇", 15},
                      EndCase{15, false, "Robot Friends", 0}, EndCase{15, true, "로봇 친구들", 0},
                      // A damaged stored picture plays, and is titled, as the first.
                      EndCase{99, true, "뼈대", 3}),
    [](const ::testing::TestParamInfo<EndCase>& info) {
        return "picture" + std::to_string(info.param.stored) + (info.param.korean ? "Korean" : "English");
    });

TEST_F(PictureTest, TheBoardCompletesOnceInThePassOfItsLastSnap) {
    openPuzzle(13, 2);
    const int count = puzzle()->getPieceCount();
    ASSERT_EQ(count, 40);
    eng::Node* board = puzzle()->getCells()[0]->parent();
    solve();
    EXPECT_EQ(puzzle()->getPlacedCount(), count);
    EXPECT_TRUE(puzzle()->getPieces().empty());
    EXPECT_TRUE(puzzle()->getCells().empty());
    EXPECT_EQ(board->childCount(), 0u) << "overlay, frame and cells gone";
    EXPECT_EQ(board->localZOrder(), 3);
    EXPECT_FALSE(puzzle()->isScheduled("checkPuzzlePosition"));
    const std::vector<std::string> sounds = audio();
    EXPECT_EQ(cues(sounds, "effect sound/latch_click.mp3"), count);
    EXPECT_EQ(cues(sounds, "effect sound/tada.mp3"), 1);

    const eng::Json layer = screen();
    EXPECT_EQ(findAll(layer, image("puzzle/13.png")).size(), 1u) << "no piece is left";
    const eng::Json& hint = *find(layer, image("puzzle/hint.png"));
    EXPECT_FALSE(hint["visible"].asBool());
    EXPECT_FALSE(hint["enabled"].asBool());
    const eng::ParticleSystem* rain = nullptr;
    for (eng::Node* child : puzzle()->children())
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(child)) rain = p;
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->preset(), eng::ParticlePreset::Rain);
    EXPECT_EQ(rain->texture()->name(), "star.png");
    EXPECT_EQ(rain->localZOrder(), 4);
    EXPECT_EQ(rain->anchor(), eng::Vec2(0.5f, 1));
    EXPECT_EQ(rain->position(), eng::Vec2(540, 1920));
    const eng::ParticleSettings& s = rain->settings();
    EXPECT_EQ(s.startSpinVar, 10);
    EXPECT_EQ(s.speed, 100);
    EXPECT_EQ(s.startSize, 35);
    EXPECT_EQ(s.endSize, 35);
    EXPECT_EQ(s.startColor, (eng::Color4F{1, 1, 1, 1}));
    EXPECT_EQ(s.startColorVar, (eng::Color4F{0.5f, 0.5f, 0.5f, 0}));

    // The picture rocks between 5 and -5 degrees, 2 s each way, and nothing completes again.
    double done = 0;
    for (const eng::Json& e : events("audio"))
        if (e["file"].asString() == "sound/tada.mp3") done = e["t"].asNumber();
    runUntil(done + 2.0);
    EXPECT_NEAR(board->rotation(), 5, 0.5);
    runUntil(done + 4.0);
    EXPECT_NEAR(board->rotation(), -5, 0.5);
    EXPECT_EQ(cues(audio(), "effect sound/tada.mp3"), 1);
}

TEST_F(PictureTest, AHintStillPendingAtCompletionLeavesTheButtonHidden) {
    openPuzzle(14, 0);
    tap({540, 300});
    solve();
    ASSERT_TRUE(puzzle()->getPieces().empty());
    run("wait 4");
    const eng::Json layer = screen();
    const eng::Json& hint = *find(layer, image("puzzle/hint.png"));
    EXPECT_FALSE(hint["visible"].asBool());
    EXPECT_TRUE(hint["enabled"].asBool());
}

TEST_F(PictureTest, ReplayCutsTheSamePictureAnewWithoutStoringAnything) {
    openPuzzle(8, 2);
    std::vector<eng::Vec2> starts;
    for (const eng::Sprite* p : puzzle()->getPieces()) starts.push_back(p->position());
    solve();
    const eng::Json layer = screen();
    const double before = now();
    tap(centre(*find(layer, image("replay.png"))));
    EXPECT_EQ(sceneChanges(before), std::vector<std::string>{"replace PuzzleScene slideFromBottom 0.5"});
    EXPECT_TRUE(events("settings", before).empty());
    run("wait 0.6");
    ASSERT_EQ(puzzle()->getPieceCount(), 25);
    std::vector<eng::Vec2> again;
    for (const eng::Sprite* p : puzzle()->getPieces()) again.push_back(p->position());
    EXPECT_NE(again, starts);
    const eng::Json following = screen();
    EXPECT_NE(find(following, image("puzzle/8.png")), nullptr);
}

struct ArrowCase {
    int stored;
    const char* transition;
};

void PrintTo(const ArrowCase& c, std::ostream* out) { *out << c.stored; }

class LeftArrow : public PictureTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(LeftArrow, ReturnsToTheChooserFromTheSideOfThePicturesColumn) {
    const ArrowCase& c = GetParam();
    openPuzzle(c.stored, 0);
    solve();  // the arrow keeps working after completion
    const double before = now();
    tap({120, 1800});
    EXPECT_EQ(sceneChanges(before),
              std::vector<std::string>{std::string("replace PuzzlePickScene ") + c.transition + " 0.5"});
    EXPECT_EQ(cues(audio(before), "effect sound/door.mp3"), 1);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LeftArrow,
                         ::testing::Values(ArrowCase{4, "slideFromRight"}, ArrowCase{7, "slideFromLeft"},
                                           ArrowCase{13, "slideFromLeft"}, ArrowCase{14, "slideFromRight"},
                                           ArrowCase{15, "slideFromLeft"}, ArrowCase{0, "slideFromLeft"}),
                         [](const ::testing::TestParamInfo<ArrowCase>& info) {
                             return "picture" + std::to_string(info.param.stored);
                         });

}  // namespace
