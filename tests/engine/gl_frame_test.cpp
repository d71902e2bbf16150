// The OpenGL ES 2 device's frame record, without a context: draws of one state merged into one call,
// fills over the whole output folded into the clear colour or a dimming, and the regions that differ
// from the frame on screen.
#include <gtest/gtest.h>

#include <vector>

#include "engine/backends/gles2/GlFrame.h"
#include "tests/support/Quads.h"

using eng::Blend;
using eng::Color4B;
using eng::GlCommand;
using eng::GlFrame;

namespace {

constexpr unsigned kUntextured = 1, kPicture = 7;

GlFrame emptyFrame(int size) {
    GlFrame frame;
    frame.width = frame.height = size;
    return frame;
}

// A draw's state as the device makes it: `texture` 0 is untextured.
GlCommand state(unsigned texture, bool opaque, Blend blend = Blend::Alpha) {
    return {texture ? texture : kUntextured, texture, blend, opaque, false, 0, std::nullopt, 0, 0, 0};
}

void quad(GlFrame& frame, GlCommand c, float x0, float y0, float x1, float y1, Color4B colour = support::kWhite) {
    const auto v = support::quadVertices(x0, y0, x1, y1, colour);
    frame.record(c, eng::Size(), v.data(), 4, support::kQuadIndices, 6, kUntextured, true);
}

std::vector<SDL_Rect> damage(const GlFrame& now, const GlFrame& shown) { return now.damage(shown, true, {}, true); }

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

}  // namespace

TEST(GlFrameRecord, DrawsOfOneStateShareACallAndAChangeOfStateStartsAnother) {
    GlFrame frame = emptyFrame(64);
    quad(frame, state(kPicture, false), 0, 0, 8, 8);
    quad(frame, state(kPicture, false), 10, 0, 18, 8);
    ASSERT_EQ(frame.commands.size(), 1u);
    EXPECT_EQ(frame.commands[0].indexCount, 12u);
    EXPECT_EQ(frame.items.size(), 2u) << "each draw is kept on its own for comparing frames";

    quad(frame, state(kPicture, false, Blend::Additive), 20, 0, 28, 8);
    EXPECT_EQ(frame.commands.size(), 2u);
}

TEST(GlFrameRecord, AFillOverTheWholeOutputBecomesTheClearColourOrScalesWhatCameBefore) {
    GlFrame cleared = emptyFrame(64);
    quad(cleared, state(kPicture, false), 0, 0, 8, 8);
    quad(cleared, state(0, true), 0, 0, 64, 64, {10, 20, 30, 255});
    EXPECT_TRUE(cleared.items.empty()) << "nothing before an opaque fill can show";
    EXPECT_EQ(cleared.clear, (Color4B{10, 20, 30, 255}));

    GlFrame dimmed = emptyFrame(64);
    dimmed.clear = {100, 100, 100, 255};
    quad(dimmed, state(0, true), 0, 0, 8, 8, {200, 100, 50, 255});
    quad(dimmed, state(0, false), 0, 0, 64, 64, {0, 0, 0, 128});
    ASSERT_EQ(dimmed.items.size(), 1u) << "the dimming takes no pass of its own";
    const eng::Vertex& v = dimmed.vertices[0];
    EXPECT_EQ((Color4B{v.r, v.g, v.b, v.a}), (Color4B{100, 50, 25, 255}));
    EXPECT_EQ(dimmed.clear, (Color4B{50, 50, 50, 255}));

    GlFrame part = emptyFrame(64);
    quad(part, state(0, true), 0, 0, 64, 60, {10, 20, 30, 255});
    EXPECT_EQ(part.items.size(), 1u) << "a fill short of the whole output is drawn";
}

TEST(GlFrameDamage, OnlyWhatChangedSinceTheFrameOnScreenIsRedrawn) {
    constexpr int kSize = 256;
    GlFrame shown = emptyFrame(kSize);
    quad(shown, state(kPicture, false), 0, 0, 16, 16);
    quad(shown, state(kPicture, false), 100, 100, 116, 116);

    GlFrame same = emptyFrame(kSize);
    quad(same, state(kPicture, false), 0, 0, 16, 16);
    quad(same, state(kPicture, false), 100, 100, 116, 116);
    EXPECT_TRUE(damage(same, shown).empty());
    ASSERT_EQ(same.damage(shown, false, {}, true).size(), 1u) << "nothing known on screen: all of it";

    GlFrame moved = emptyFrame(kSize);
    quad(moved, state(kPicture, false), 0, 0, 16, 16);
    quad(moved, state(kPicture, false), 200, 100, 216, 116);
    const std::vector<SDL_Rect> regions = damage(moved, shown);
    ASSERT_EQ(regions.size(), 2u) << "where it was and where it is";
    EXPECT_TRUE(sameRect(regions[0], {200, 100, 16, 16}));
    EXPECT_TRUE(sameRect(regions[1], {100, 100, 16, 16}));

    GlFrame nudged = emptyFrame(kSize);
    quad(nudged, state(kPicture, false), 0, 0, 16, 16);
    quad(nudged, state(kPicture, false), 104, 100, 120, 116);
    ASSERT_EQ(damage(nudged, shown).size(), 1u) << "overlapping regions are drawn as one";
    EXPECT_TRUE(sameRect(damage(nudged, shown)[0], {100, 100, 20, 16}));

    GlFrame resized = emptyFrame(kSize / 2);
    quad(resized, state(kPicture, false), 0, 0, 16, 16);
    quad(resized, state(kPicture, false), 100, 100, 116, 116);
    ASSERT_EQ(damage(resized, shown).size(), 1u);
    EXPECT_TRUE(sameRect(damage(resized, shown)[0], {0, 0, kSize / 2, kSize / 2}));
}

TEST(GlFrameDamage, ChangesScatteredAllOverRedrawTheWholeOutput) {
    constexpr int kSize = 1024;
    GlFrame shown = emptyFrame(kSize), now = emptyFrame(kSize);
    for (int i = 0; i < 20; ++i) {
        const float x = float(i % 5) * 200, y = float(i / 5) * 200;
        quad(shown, state(kPicture, false), x, y, x + 4, y + 4);
        quad(now, state(kPicture, false), x + 8, y, x + 12, y + 4);
    }
    const std::vector<SDL_Rect> regions = damage(now, shown);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_TRUE(sameRect(regions[0], {0, 0, kSize, kSize}));
}
