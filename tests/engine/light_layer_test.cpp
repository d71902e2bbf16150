// Light layers: the stock fire (its own count, size and scale) drawn through a half-resolution layer
// against the same frame drawn straight, on the software device and on OpenGL ES 2 (SDL's offscreen
// driver), and the layer left out where it would not pay.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/backends/sdl/GlGraphics.h"
#include "engine/backends/sdl/SoftwareGraphics.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/FakePlatform.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

// A soft four-pointed sparkle: a glow that fades to the edge, with thin sharp rays (the detail a
// lower resolution would lose first).
eng::Image sparkle() {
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

// Half-resolution light is the direct drawing resampled: it differs where the light changes within
// a frame pixel or two (the rays' edges), and by rounding where many particles add up. Measured: at
// most 9 levels (software) and 7 (OpenGL) in a channel, 0.18 and 0.11 on average. The bounds, every
// pixel within 12 levels and under a quarter of a level on average, fail a layer added two pixels
// off (22 levels, 0.38) or cut short at its tiles (56 levels).
constexpr int kLargest = 12;
constexpr double kMean = 0.25;

void expectClose(const eng::Image& layered, const eng::Image& direct) {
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

// Mesa keeps allocations for the process's lifetime, so the leak checker is off while a context lives.
TEST(LightLayer, OpenGlFireMatchesTheDirectDrawing) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("light", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        Fire fire;
        // One context at a time on the window.
        const auto draw = [&](eng::GlGraphics& device, size_t& calls) {
            EXPECT_TRUE(device.ok()) << device.error();
            fire.render(device);
            eng::Image frame = device.readFrame();
            calls = device.drawCalls();
            fire.fire->setTexture(std::shared_ptr<eng::Texture>());
            return frame;
        };
        size_t layeredCalls = 0, directCalls = 0;
        eng::Image withLayer, straight;
        {
            eng::GlGraphics layered(window, kWidth, kHeight, false);
            withLayer = draw(layered, layeredCalls);
        }
        {
            DirectGl direct(window, kWidth, kHeight, false);
            straight = draw(direct, directCalls);
        }
        EXPECT_GT(layeredCalls, directCalls) << "the fire went through the layer and was added back";
        expectClose(withLayer, straight);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

}  // namespace
