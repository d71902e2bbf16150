// Frames of any shape and size: the completed board and the story stage's result pop-up drawn on
// screens from 1 x 1 to 8192 x 8192. Under exact-fit scaling every picture is stretched, turned ones
// included; each frame must show the same picture as the phone's own 1080 x 1920 frame, sampled at
// the same design points (a stretched copy differs only where filtering meets the art's edges).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/backends/sdl/FrameGraphics.h"
#include "engine/director/Director.h"
#include "story/firstPuzzle.h"
#include "tests/game/picture_fixture.h"
#include "tests/game/story_fixture.h"

namespace {

struct Shot {
    eng::Image frame;
    eng::Size design;
    eng::Affine designToFrame;
};

Shot shoot(eng::Host& host) {
    host.renderFrame();
    const eng::View* view = eng::Director::instance().view();
    return {host.graphics().readFrame(), view->designSize(), view->designToFrameTransform()};
}

// The share of design points, over the middle of the screen, where both frames show the same colour
// (within 40 levels a channel). A whole, stretched copy agrees on about 99 %.
double agreement(const Shot& phone, const Shot& other) {
    EXPECT_EQ(phone.design, other.design);
    int same = 0, total = 0;
    const auto at = [](const Shot& shot, eng::Vec2 design) {
        const eng::Vec2 p = shot.designToFrame.apply(design);
        const int x = std::clamp(int(p.x), 0, shot.frame.width - 1), y = std::clamp(int(p.y), 0, shot.frame.height - 1);
        return &shot.frame.pixels[(size_t(y) * shot.frame.width + x) * 4];
    };
    for (float y = 300; y < 1700; y += 13)
        for (float x = 60; x < 1020; x += 11) {
            const uint8_t *a = at(phone, {x, y}), *b = at(other, {x, y});
            bool close = true;
            for (int k = 0; k < 3; ++k) close = close && std::abs(a[k] - b[k]) <= 40;
            same += close;
            ++total;
        }
    return double(same) / total;
}

struct FrameSize {
    int width, height;
};

void PrintTo(const FrameSize& s, std::ostream* out) { *out << s.width << "x" << s.height; }

std::string sizeName(const ::testing::TestParamInfo<FrameSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The scene made by `completed` on the phone's frame and on a frame of `size` (a fresh host each).
void expectThePhonesPicture(const std::function<Shot(eng::Size)>& completed, std::unique_ptr<eng::Host>& host,
                            FrameSize size) {
    const Shot phone = completed({1080, 1920});
    host.reset();
    const Shot other = completed({float(size.width), float(size.height)});
    ASSERT_EQ(other.frame.width, size.width);
    if (size.width < 64) return;  // drawn without fault; too small to compare
    EXPECT_GT(agreement(phone, other), 0.95);
}

const FrameSize kSizes[] = {{1, 1}, {1080, 2160}, {2400, 1080}, {2048, 2048}, {4096, 4096}, {8192, 8192}};

class BoardOnFrame : public PictureTest, public ::testing::WithParamInterface<FrameSize> {
protected:
    Shot completed(eng::Size frame) {
        openPuzzle(13, 2, false, {frame});
        solve();
        run("wait 1");
        return shoot(*host);
    }
};

TEST_P(BoardOnFrame, TheCompletedBoardIsDrawnWhole) {
    expectThePhonesPicture([this](eng::Size frame) { return completed(frame); }, host, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoardOnFrame, ::testing::ValuesIn(kSizes), sizeName);

class PopUpOnFrame : public StoryTest, public ::testing::WithParamInterface<FrameSize> {
protected:
    Shot completed(eng::Size frame) {
        open(&firstPuzzle::createScene, {frame});
        openDoor();
        dismissTutorial();
        placeAll();
        run("wait 5");
        return shoot(*host);
    }
};

TEST_P(PopUpOnFrame, TheStageAndItsResultPopUpAreDrawnWhole) {
    expectThePhonesPicture([this](eng::Size frame) { return completed(frame); }, host, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PopUpOnFrame, ::testing::ValuesIn(kSizes), sizeName);

}  // namespace
