// The stage's fire for light-layer pixel tests: the stock preset with the game's overrides, burning
// for a second, drawn on any device; devices that refuse layers as the reference; and the bound
// between a layered and a direct frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/backends/gles2/GlGraphics.h"
#include "engine/backends/sdl/SoftwareGraphics.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/FakePlatform.h"

namespace lightfire {

inline constexpr int kWidth = 1080, kHeight = 1920;

// A soft four-pointed sparkle: a glow that fades to the edge, with thin sharp rays (the detail a
// lower resolution would lose first).
inline eng::Image sparkle() {
    const int n = 64;
    eng::Image image{n, n, std::vector<uint8_t>(n * n * 4)};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = std::fabs(x + 0.5f - n / 2.f), dy = std::fabs(y + 0.5f - n / 2.f);
            const float glow = std::max(0.f, 1 - std::hypot(dx, dy) / (n / 2.f));
            const float ray = std::max(0.f, 1 - std::min(dx, dy) / 2.f) * std::max(0.f, 1 - std::max(dx, dy) / 32.f);
            uint8_t* p = &image.pixels[(y * n + x) * 4];
            p[0] = 255, p[1] = 230, p[2] = 160;
            p[3] = static_cast<uint8_t>(std::lround(255 * std::min(1.f, glow * glow + ray)));
        }
    return image;
}

// The stage's fire as the game sets it up, burning for a second.
struct Fire {
    fakes::FakeEngine engine{eng::Size(kWidth, kHeight)};
    eng::ParticleSystem* fire = new eng::ParticleSystem(eng::ParticlePreset::Fire);
    Fire() {
        eng::seedRandom(5);
        auto* layer = new eng::Layer;
        layer->init();
        auto* scene = new eng::Scene;
        scene->addChild(layer);
        eng::Director::instance().runWithScene(scene);
        fire->setPosition(540, 700);
        fire->setScale(8);
        fire->setSpeed(60);
        fire->setSpeedVar(100);
        fire->setLife(1);
        layer->addChild(fire);
        engine.frames(60);
    }
    // The sparkle is made on each device it is drawn on.
    void render(eng::GraphicsDevice& device) {
        fire->setTexture(device.createTexture(sparkle()));
        eng::Renderer renderer(device);
        eng::Director::instance().render(renderer);
    }
};

// Devices that draw every light straight into the frame: the reference.
class DirectSoftware : public eng::SoftwareGraphics {
public:
    using SoftwareGraphics::SoftwareGraphics;
    bool beginLightLayer(eng::Rect, float) override { return false; }
};

class DirectGl : public eng::GlGraphics {
public:
    using GlGraphics::GlGraphics;
    bool beginLightLayer(eng::Rect, float) override { return false; }
};

// Light at a third of the resolution is the direct drawing resampled: it differs where the light
// changes within a few frame pixels (the rays' edges), and by rounding where many particles add up.
// Measured: at most 10 levels in a channel on either device, 0.13 (software) and 0.12 (OpenGL) on
// average; on OpenGL with the layer drawn by the span rasteriser, 12 levels and 0.21 (two
// rasterisers' rounding). The bounds, every pixel within 12 levels and under a quarter of a level
// on average, fail a layer added two pixels off (22 levels, 0.38) or cut short at its tiles (56
// levels).
inline constexpr int kLargest = 12;
inline constexpr double kMean = 0.25;

inline void expectClose(const eng::Image& layered, const eng::Image& direct) {
    ASSERT_EQ(layered.pixels.size(), direct.pixels.size());
    ASSERT_FALSE(layered.pixels.empty());
    double sum = 0;
    int largest = 0, brightest = 0;
    for (size_t i = 0; i < layered.pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) {
            const int diff = std::abs(int(layered.pixels[i + c]) - int(direct.pixels[i + c]));
            sum += diff;
            largest = std::max(largest, diff);
            brightest = std::max(brightest, int(direct.pixels[i + c]));
        }
    EXPECT_GT(brightest, 200) << "the fire shows";
    const double mean = sum / static_cast<double>(layered.pixels.size() / 4 * 3);
    EXPECT_LE(largest, kLargest) << "mean " << mean;
    EXPECT_LT(mean, kMean) << "largest " << largest;
}

}  // namespace lightfire
