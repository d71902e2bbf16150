// Particle systems: the stock table, overrides that stay local, emission ending at its duration,
// removal after the last particle (deferred), repeatable runs and one batch of quads per system.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/fakes/FakePlatform.h"

using eng::ParticlePreset;
using eng::ParticleSystem;

namespace {

struct Stage {
    fakes::FakeEngine engine;
    eng::Layer* layer = new eng::Layer;
    Stage() {
        engine.graphics.addImage("star.png", 32, 32);
        layer->init();
        auto* scene = new eng::Scene;
        scene->addChild(layer);
        eng::Director::instance().runWithScene(scene);
    }
    std::vector<fakes::DrawCall> render() {
        eng::Renderer renderer(engine.graphics);
        eng::Director::instance().render(renderer);
        return engine.graphics.calls;
    }
};

struct ParticlesTest : ::testing::Test, Stage {};

float upwards(float degrees) { return std::sin(degrees * std::numbers::pi_v<float> / 180); }

TEST(ParticlePresets, StockTableDescribesEachEffect) {
    const auto& fire = ParticleSystem::stock(ParticlePreset::Fire);
    EXPECT_LT(fire.duration, 0);  // burns until removed
    EXPECT_GT(upwards(fire.angle), 0.9f);
    const auto& burst = ParticleSystem::stock(ParticlePreset::Explosion);
    EXPECT_GT(burst.duration, 0);
    EXPECT_GE(burst.angleVar, 180);  // every direction
    const auto& rain = ParticleSystem::stock(ParticlePreset::Rain);
    EXPECT_LT(rain.duration, 0);
    EXPECT_LT(upwards(rain.angle), -0.9f);
    EXPECT_GE(rain.positionVar.x, 540);  // across the whole width of the design screen
    EXPECT_STREQ(ParticleSystem::presetName(ParticlePreset::Rain), "rain");
}

TEST_F(ParticlesTest, OverridesChangeOnlyThatSystem) {
    const eng::ParticleSettings stock = ParticleSystem::stock(ParticlePreset::Explosion);
    auto* burst = new ParticleSystem(ParticlePreset::Explosion);
    burst->setSpeed(145);
    burst->setLife(0.1f);
    burst->setStartColorVar({0.5f, 0.5f, 0.5f, 0});
    layer->addChild(burst);
    EXPECT_EQ(burst->settings().speed, 145);
    EXPECT_EQ(burst->settings().angleVar, stock.angleVar);
    EXPECT_EQ(burst->settings().startSize, stock.startSize);
    EXPECT_EQ(burst->settings().gravity, stock.gravity);
    EXPECT_EQ(ParticleSystem::stock(ParticlePreset::Explosion).speed, stock.speed);
    ParticleSystem other(ParticlePreset::Explosion);
    EXPECT_EQ(other.settings().speed, stock.speed);
    EXPECT_EQ(other.settings().startColorVar, stock.startColorVar);
}

// The puzzle's snap burst: 40 particles of 0.1 s for 0.2 s.
ParticleSystem* snapBurst() {
    auto* burst = new ParticleSystem(ParticlePreset::Explosion);
    burst->setTotalParticles(40);
    burst->setDuration(0.2f);
    burst->setLife(0.1f);
    burst->setTexture("star.png");
    return burst;
}

TEST_F(ParticlesTest, EmissionEndsAtItsDurationAndThePoolIsCapped) {
    ParticleSystem* burst = snapBurst();
    layer->addChild(burst);
    size_t most = 0;
    for (int frame = 1; frame <= 11; ++frame) {
        engine.frames(1);
        most = std::max(most, burst->particleCount());
        EXPECT_TRUE(burst->isActive()) << frame;
    }
    EXPECT_EQ(most, 40u);
    engine.frames(1);  // 0.2 s
    EXPECT_FALSE(burst->isActive());
    size_t last = burst->particleCount();
    for (int frame = 0; frame < 12; ++frame) {
        engine.frames(1);
        EXPECT_LE(burst->particleCount(), last);
        last = burst->particleCount();
    }
    EXPECT_EQ(last, 0u);
    EXPECT_EQ(burst->parent(), layer);  // not asked to remove itself
}

TEST_F(ParticlesTest, AutoRemoveLeavesTheParentAfterTheLastParticleAndDiesAtTheEndOfTheTick) {
    auto* piece = layer->addChild(new eng::Node);
    ParticleSystem* burst = snapBurst();
    burst->setAutoRemoveOnFinish(true);
    piece->addChild(burst, 2);
    // Scheduled after the burst's own update, so it runs later in the same tick.
    int detachedAt = -1, frame = 0;
    size_t countWhenDetached = 99;
    piece->schedule(
        [&](float) {
            ++frame;
            if (detachedAt < 0 && burst->parent() == nullptr) {
                detachedAt = frame;
                countWhenDetached = burst->particleCount();  // still a live object in this tick
            }
        },
        0, "watch");
    engine.frames(11);
    EXPECT_EQ(piece->childCount(), 1u);
    engine.frames(30);
    EXPECT_GT(detachedAt, 12);
    EXPECT_EQ(countWhenDetached, 0u);
    EXPECT_EQ(piece->childCount(), 0u);
}

TEST(Particles, SameSeedGivesTheSameParticles) {
    auto run = [](uint64_t seed) {
        Stage stage;
        eng::seedRandom(seed);
        auto* fire = new ParticleSystem(ParticlePreset::Fire);
        fire->setTexture("star.png");
        fire->setPosition(540, 710);
        fire->setScale(8);
        stage.layer->addChild(fire);
        stage.engine.frames(45);
        std::vector<float> xs;
        for (const auto& call : stage.render())
            for (const auto& v : call.vertices) xs.push_back(v.x);
        return xs;
    };
    const auto first = run(7);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(ParticlesTest, DrawsOneBatchOfQuadsSizedByParticleSizeAndNodeScale) {
    auto* rain = new ParticleSystem(ParticlePreset::Rain);
    rain->setTexture("star.png");
    rain->setStartSize(35);
    rain->setEndSize(35);
    rain->settings().startSizeVar = 0;
    rain->setStartSpinVar(10);
    rain->setAnchor({0.5f, 1});
    rain->setPosition(540, 1920);
    rain->setScale(2);
    layer->addChild(rain);
    engine.frames(60);
    const auto calls = render();
    ASSERT_EQ(calls.size(), 1u);
    const size_t n = rain->particleCount();
    ASSERT_GT(n, 10u);
    EXPECT_EQ(calls[0].vertices.size(), 4 * n);
    EXPECT_EQ(calls[0].indices.size(), 6 * n);
    EXPECT_EQ(calls[0].texture->name(), "star.png");
    float depth = 0;  // mean distance below the top edge, in pixels
    for (size_t q = 0; q < n; ++q) {
        const auto& a = calls[0].vertices[4 * q];
        const auto& b = calls[0].vertices[4 * q + 1];
        const auto& c = calls[0].vertices[4 * q + 2];
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 70, 1e-2);  // 35 units at scale 2, whatever the spin
        depth += (a.y + c.y) / 2 / float(n);
    }
    EXPECT_GT(depth, 50);  // they fall from the top edge
}

}  // namespace

TEST_F(ParticlesTest, AnAdditiveSystemIsItsOwnBatchBetweenNormallyBlendedNeighbours) {
    EXPECT_TRUE(ParticleSystem::stock(ParticlePreset::Fire).additive) << "fire glows";
    EXPECT_FALSE(ParticleSystem::stock(ParticlePreset::Rain).additive);
    layer->addChild(new eng::Sprite("star.png"), 0);
    auto* fire = new ParticleSystem(ParticlePreset::Fire);
    fire->setTexture("star.png");
    layer->addChild(fire, 1);
    layer->addChild(new eng::Sprite("star.png"), 2);
    engine.frames(30);
    const auto calls = render();
    ASSERT_EQ(calls.size(), 3u) << "one texture, but the blend breaks the batch on both sides";
    EXPECT_EQ(calls[0].blend, eng::Blend::Alpha);
    EXPECT_EQ(calls[1].blend, eng::Blend::Additive);
    EXPECT_EQ(calls[1].indices.size(), 6 * fire->particleCount());
    EXPECT_EQ(calls[2].blend, eng::Blend::Alpha);
}
