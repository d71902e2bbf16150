// Light layers on the software device: the stock fire (its own count, size and scale) drawn through
// a layer at a third of the resolution against the same frame drawn straight, and the layer left out
// where it would not pay; the parts of a layer found to hold light, which alone change the frame.
// (The same comparison on OpenGL ES 2 is with the device's tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/backends/raster/LightLayer.h"
#include "tests/engine/light_fixture.h"

namespace {

using namespace lightfire;

TEST(LightLayer, SoftwareFireMatchesTheDirectDrawing) {
    eng::SoftwareGraphics layered(kWidth, kHeight);
    DirectSoftware direct(kWidth, kHeight);
    Fire fire;
    ASSERT_GT(fire.fire->particleCount(), 150u);
    fire.render(layered);
    const uint64_t layeredFill = layered.fillCounts().blended;
    fire.render(direct);
    const uint64_t directFill = direct.fillCounts().blended;
    EXPECT_LT(layeredFill, directFill) << "the fire went through the layer";
    expectClose(layered.readFrame(), direct.readFrame());
}

TEST(LightLayer, SparseLightIsDrawnStraight) {
    // A few small particles: the layer would cost more than it saves.
    eng::SoftwareGraphics device(kWidth, kHeight);
    DirectSoftware direct(kWidth, kHeight);
    Fire fire;
    fire.fire->setTotalParticles(4);
    fire.fire->setScale(1);
    fire.render(device);
    fire.render(direct);
    EXPECT_EQ(device.fillCounts().blended, direct.fillCounts().blended);
    EXPECT_EQ(device.readFrame().pixels, direct.readFrame().pixels);
}

// Small blobs of light scattered over a layer at a third of the resolution, one in its first texel
// and one in its last, added back over the whole area and over its inked parts only: outside the
// parts the light adds nothing at all; inside, the two differ by at most a level (the same light
// sampled across another quad); the parts cover much less of the area.
TEST(LightLayer, OnlyTheInkedPartsChangeTheFrame) {
    constexpr int kSide = 300;
    const uint32_t background = eng::premultiply(40, 50, 60, 255);
    const eng::Rect area(10, 20, 270, 240);
    const std::vector<eng::Rect> lit = {eng::Rect(10, 20, 270, 120), eng::Rect(10, 140, 270, 120)};
    std::vector<eng::Rect> parts;
    const auto addBack = [&](bool inkedOnly) {
        eng::LightLayer layer;
        EXPECT_TRUE(layer.begin(area, 1.0f / 3, kSide, kSide));
        eng::FillCounts counts;
        for (const eng::Vec2 at : {eng::Vec2(60, 70), eng::Vec2(200, 180), eng::Vec2(11, 21), eng::Vec2(278, 258)}) {
            const float r = at.x < 20 || at.x > 270 ? 1.5f : 9;
            const eng::Vertex v[4] = {{at.x - r, at.y - r, 255, 200, 90, 255, 0, 0},
                                      {at.x + r, at.y - r, 255, 200, 90, 255, 0, 0},
                                      {at.x + r, at.y + r, 90, 60, 20, 255, 0, 0},
                                      {at.x - r, at.y + r, 90, 60, 20, 255, 0, 0}};
            const int quad[6] = {0, 1, 2, 0, 2, 3};
            layer.draw(nullptr, v, 4, quad, 6, counts);
        }
        if (inkedOnly) parts = layer.inked(lit);
        std::vector<uint32_t> pixels(kSide * kSide, background);
        eng::PixelBuffer frame;
        frame.pixels = pixels.data(), frame.width = kSide, frame.height = kSide;
        layer.end(frame, {0, 0, kSide, kSide}, inkedOnly ? parts : lit, counts);
        return pixels;
    };
    const std::vector<uint32_t> fromWhole = addBack(false), fromInked = addBack(true);
    const auto inPart = [&](int x, int y) {
        return std::any_of(parts.begin(), parts.end(), [&](const eng::Rect& p) {
            return x >= p.minX() && x < p.maxX() && y >= p.minY() && y < p.maxY();
        });
    };
    int largest = 0, outsideLit = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t a = fromWhole[y * kSide + x], b = fromInked[y * kSide + x];
            if (!inPart(x, y)) {
                outsideLit += a != background;
                continue;
            }
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
        }
    EXPECT_EQ(outsideLit, 0) << "light was left out";
    EXPECT_LE(largest, 1);
    float whole = 0, inked = 0;
    for (const eng::Rect& r : lit) whole += r.size.width * r.size.height;
    for (const eng::Rect& p : parts) inked += p.size.width * p.size.height;
    EXPECT_GT(inked, 0);
    EXPECT_LT(inked, whole / 4) << "the dark parts were not left out";
}

}  // namespace
