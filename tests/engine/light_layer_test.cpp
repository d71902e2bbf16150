// Light layers on the software device: the stock fire (its own count, size and scale) drawn through
// a layer at a third of the resolution against the same frame drawn straight, and the layer left out
// where it would not pay. (The same comparison on OpenGL ES 2 is with the device's tests.)
#include <gtest/gtest.h>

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

}  // namespace
