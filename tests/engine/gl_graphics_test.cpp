// The OpenGL ES 2 device on SDL's offscreen video driver (an EGL context, no display): its frames
// against the software renderer's for the same calls, batches beyond 16-bit indices, unchanged
// frames left on screen, frames redrawn only where they changed (light layers included), textures
// drawn as their shapes, large pictures kept halved while the window shows the frame at half size, and
// pictures without alpha uploaded as RGB, pictures asked for before the first frame read when first
// needed, large ones decoded in the background one at a time, and a context made after the launch.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/backends/gles2/GlGraphics.h"
#include "engine/backends/gles2/GlTexture.h"
#include "engine/backends/sdl/ImageDecode.h"
#include "engine/backends/sdl/SdlGraphics.h"
#include "engine/render/Renderer.h"
#include "tests/engine/light_fixture.h"
#include "tests/support/Quads.h"
#include "tests/support/TempDir.h"

using eng::Color4B;
using eng::Image;
using eng::Vertex;

namespace {

constexpr int kSize = 64;

// Mesa keeps allocations for the process's lifetime and unloads its libraries with the video
// subsystem, so the leak checker is off while a context lives (the address checks stay on).
class GlDevice : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window = SDL_CreateWindow("test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        gl = std::make_unique<eng::GlGraphics>(window, kSize, kSize, false);
        ASSERT_TRUE(gl->ok()) << gl->error();
    }
    void TearDown() override {
        gl.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("SDL_VIDEODRIVER");
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    SDL_Window* window = nullptr;
    std::unique_ptr<eng::GlGraphics> gl;
};

using support::drawQuad;

Color4B pixel(const Image& image, int x, int y) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Image gradient(int size, bool opaque) {
    Image image{size, size, std::vector<uint8_t>(size * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &image.pixels[(y * size + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (size - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (size - 1));
            p[2] = static_cast<uint8_t>(200 - x * 5);
            p[3] = opaque ? 255 : static_cast<uint8_t>((x + y) * 255 / (2 * size - 2));
        }
    return image;
}

// Every kind of draw the renderer makes, at whole pixels and texels drawn 1:1, so both devices sample
// the same texels and differ only in blending arithmetic.
void drawScene(eng::GraphicsDevice& device) {
    device.setClip(std::nullopt);
    device.setBlend(eng::Blend::Alpha);
    device.clear({30, 60, 90, 255});
    auto opaque = device.createTexture(gradient(16, true));
    auto translucent = device.createTexture(gradient(16, false));
    ASSERT_NE(opaque, nullptr);
    ASSERT_NE(translucent, nullptr);
    drawQuad(device, opaque.get(), 0, 0, 16, 16);                            // copied: no blending needed
    drawQuad(device, opaque.get(), 8, 8, 24, 24, {255, 255, 255, 128});      // opaque texture, half faded: blends
    drawQuad(device, translucent.get(), 24, 0, 40, 16);                      // per-texel alpha
    drawQuad(device, translucent.get(), 40, 0, 56, 16, {255, 128, 0, 255});  // tinted
    drawQuad(device, nullptr, 0, 32, 32, 48, {255, 255, 255, 255});          // full-opacity fill
    drawQuad(device, nullptr, 16, 40, 48, 56, {255, 0, 128, 100});           // translucent fill
    device.setBlend(eng::Blend::Additive);
    drawQuad(device, translucent.get(), 32, 24, 48, 40);  // light added
    device.setBlend(eng::Blend::Alpha);
    device.setClip(eng::Rect(48, 40, 8, 8));
    drawQuad(device, nullptr, 40, 32, 64, 64, {0, 255, 0, 255});  // clipped to 8 x 8
    device.setClip(std::nullopt);
}

TEST_F(GlDevice, FramesMatchTheSoftwareRendererWithinBlendRounding) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    Image expected;
    {
        eng::SdlGraphics software(renderer, kSize, kSize, false);
        drawScene(software);
        expected = software.readFrame();
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    drawScene(*gl);
    Image frame = gl->readFrame();
    ASSERT_EQ(frame.width, kSize);
    ASSERT_EQ(frame.height, kSize);
    ASSERT_EQ(frame.pixels.size(), expected.pixels.size());
    // Tolerance: 3 levels a channel (the software blender rounds with integer shifts).
    int worst = 0, off = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        if (i % 4 == 3) continue;  // the window's alpha channel is not shown
        int d = std::abs(frame.pixels[i] - expected.pixels[i]);
        worst = std::max(worst, d);
        off += d > 3;
    }
    EXPECT_EQ(off, 0) << "largest difference " << worst;
    EXPECT_EQ(pixel(frame, 52, 44), (Color4B{0, 255, 0, 255})) << "inside the clip";
    EXPECT_EQ(pixel(frame, 44, 36).g, pixel(expected, 44, 36).g) << "beside the clip";
}

TEST_F(GlDevice, BatchesBeyondSixteenBitIndicesDrawEveryQuad) {
    // 17,000 quads in one call: 68,000 vertices, more than 16-bit indices reach from one base.
    constexpr int kQuads = 17000;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    for (int q = 0; q < kQuads; ++q) {
        const bool last = q == kQuads - 1;
        const float x0 = last ? 40 : 0, y0 = last ? 40 : 0, x1 = last ? 60 : 8, y1 = last ? 60 : 8;
        const uint8_t g = last ? 255 : 0, r = last ? 0 : 255;
        const int base = static_cast<int>(vertices.size());
        vertices.push_back({x0, y0, r, g, 0, 255, 0, 0});
        vertices.push_back({x1, y0, r, g, 0, 255, 0, 0});
        vertices.push_back({x1, y1, r, g, 0, 255, 0, 0});
        vertices.push_back({x0, y1, r, g, 0, 255, 0, 0});
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }
    gl->clear({0, 0, 0, 255});
    gl->drawGeometry(nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
    Image frame = gl->readFrame();
    EXPECT_EQ(pixel(frame, 50, 50), (Color4B{0, 255, 0, 255})) << "the last quad, past 65,536 vertices";
    EXPECT_EQ(pixel(frame, 4, 4), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixel(frame, 30, 30), (Color4B{0, 0, 0, 255})) << "nothing stray";
}

// Upright quads showing their texture one texel to a pixel are sampled without filtering (it would
// give back the texels themselves); any other mapping keeps its filtering. The texture's red rises by
// 17 a column, so a filtered sample between two columns lies halfway.
TEST_F(GlDevice, OnlyQuadsShowingATexelPerPixelSkipFiltering) {
    auto texture = gl->createTexture(gradient(16, true));
    struct Case {
        float x1, u0, u1;  // the quad spans x 0..x1, y 0..16; u from u0 to u1
        const char* what;
    } cases[] = {
        {16, 0, 1, "one texel a pixel"},
        {16, 0.5f / 16, 16.5f / 16, "shifted half a texel"},
        {32, 0, 1, "twice as wide"},
    };
    for (const Case& c : cases) {
        gl->clear({0, 0, 0, 255});
        drawQuad(*gl, texture.get(), 0, 0, c.x1, 16, support::kWhite, {c.u0, 0, c.u1, 1});
        const Image frame = gl->readFrame();
        for (int x = 2; x < 12; ++x) {
            const int r = pixel(frame, x, 8).r;
            const float texel = (c.u0 * 16 + (x + 0.5f) * (c.u1 - c.u0) * 16 / c.x1) - 0.5f;  // filtered position
            EXPECT_NEAR(r, texel * 17, 1.0) << c.what << ", column " << x;
        }
    }
}

// What each frame of the sequences below draws: a background, a picture moving over it, a fading
// fill and a clipped fill, at whole pixels.
struct Moment {
    float pictureX, pictureY;
    uint8_t fillAlpha;
    float clipX;
    bool coverFirst;  // a full-frame opaque quad over all of it first: what lies under it is hidden
    float lightX;     // where light is drawn through a layer (negative: no layer)
};

void drawMoment(eng::GraphicsDevice& device, const eng::Texture* background, const eng::Texture* picture,
                const Moment& m) {
    device.setClip(std::nullopt);
    device.setBlend(eng::Blend::Alpha);
    device.clear({10, 20, 30, 255});
    if (m.coverFirst) drawQuad(device, nullptr, 0, 0, 64, 64, {200, 40, 40, 255});
    drawQuad(device, background, 0, 0, 64, 64);
    drawQuad(device, picture, m.pictureX, m.pictureY, m.pictureX + 16, m.pictureY + 16);
    // Light through a half-resolution layer over the lower left, added back over its two lit tiles.
    if (m.lightX >= 0 && device.beginLightLayer(eng::Rect(0, 32, 32, 32), 0.5f)) {
        device.setBlend(eng::Blend::Additive);
        drawQuad(device, picture, m.lightX, 40, m.lightX + 12, 52, {255, 200, 100, 255});
        device.setBlend(eng::Blend::Alpha);
        device.endLightLayer({eng::Rect(0, 32, 32, 16), eng::Rect(0, 48, 32, 16)});
    }
    drawQuad(device, nullptr, 40, 40, 60, 60, {255, 255, 0, m.fillAlpha});
    device.setClip(eng::Rect(m.clipX, 0, 8, 8));
    drawQuad(device, nullptr, 0, 0, 64, 10, {0, 0, 255, 255});
    device.setClip(std::nullopt);
}

// Light layers drawn by OpenGL, by the span rasteriser, and by OpenGL over the rasteriser's upload
// (a texture made before the device kept texels for the rasteriser).
class GlFrames : public GlDevice, public ::testing::WithParamInterface<int> {};

TEST_P(GlFrames, FramesRedrawnWhereTheyChangedShowWhatAWholeFrameShows) {
    gl->drawLayersOnCpu(GetParam() == 1);
    auto background = gl->createTexture(gradient(64, false));
    auto picture = gl->createTexture(gradient(16, false));
    if (GetParam() == 2) gl->drawLayersOnCpu(true);
    // What the window holds after `m` is presented: with `before` on screen (redrawn where they
    // differ), or drawn whole.
    auto shown = [&](const Moment* before, const Moment& m) {
        gl->invalidate();
        if (before) {
            drawMoment(*gl, background.get(), picture.get(), *before);
            gl->present();
        }
        drawMoment(*gl, background.get(), picture.get(), m);
        gl->present();
        EXPECT_TRUE(gl->lastPresentShown());
        Image image = gl->readFrame();  // after present(): the window's pixels, nothing drawn again
        for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;  // alpha is not shown
        return image.pixels;
    };
    const Moment moments[] = {
        {0, 0, 255, 0, false, -1},    {2, 0, 255, 0, false, -1},  // the picture moves a little
        {2, 0, 200, 0, false, -1},                                // the fill fades
        {30, 30, 200, 0, false, -1},                              // the picture jumps across
        {30, 30, 200, 20, false, -1},                             // the clip moves
        {30, 30, 200, 20, true, -1},  {31, 30, 150, 24, true, -1},
        {31, 30, 150, 24, false, -1}, {31, 30, 150, 24, false, 4},  // light appears
        {31, 30, 150, 24, false, 10},                               // the light moves, nothing else
        {40, 4, 150, 24, false, 10},                                // the picture moves, the light stays
        {40, 4, 150, 24, false, -1},                                // the light goes
    };
    shown(nullptr, moments[0]);  // the device's first frame carries its one-pixel probe of the window
    for (size_t i = 1; i < std::size(moments); ++i) {
        const std::vector<uint8_t> whole = shown(nullptr, moments[i]);
        EXPECT_EQ(shown(&moments[i - 1], moments[i]), whole) << "moment " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, GlFrames, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "OpenGL" : info.param == 1 ? "SpanRasteriser" : "OpenGLOverUpload");
});

// A fill of one colour over the whole frame: opaque, it becomes the clear colour; black and
// translucent (dimming), it darkens the colours drawn before it instead of the frame, light added
// before it included (clamped at white before the dimming, it is clamped at the dimmed white).
// Either way the frame matches the same fill drawn as two halves, which is drawn as it is.
TEST_F(GlDevice, WholeFrameFillsShowWhatTheirHalvesShow) {
    auto background = gl->createTexture(gradient(64, false));
    auto picture = gl->createTexture(gradient(16, false));
    const auto fill = [&](Color4B c, bool halves) {
        if (!halves) return drawQuad(*gl, nullptr, 0, 0, kSize, kSize, c);
        drawQuad(*gl, nullptr, 0, 0, kSize, kSize / 2, c);
        drawQuad(*gl, nullptr, 0, kSize / 2, kSize, kSize, c);
    };
    struct Shown {
        std::vector<uint8_t> pixels;
        size_t calls;
    };
    const auto frame = [&](bool cover, bool light, uint8_t dim, bool halves) {
        gl->invalidate();
        gl->setBlend(eng::Blend::Alpha);
        gl->clear({10, 20, 30, 255});
        if (cover) fill({200, 40, 40, 255}, halves);
        drawQuad(*gl, background.get(), 0, 0, 64, 64);
        drawQuad(*gl, picture.get(), 8, 8, 24, 24, {255, 128, 0, 200});
        if (light) {
            // Bright enough to be clamped where it is added, in a layer and straight.
            const bool layered = gl->beginLightLayer(eng::Rect(0, 32, 32, 32), 0.5f);
            EXPECT_TRUE(layered);
            gl->setBlend(eng::Blend::Additive);
            drawQuad(*gl, picture.get(), 6, 40, 18, 52, {255, 200, 100, 255});
            gl->setBlend(eng::Blend::Alpha);
            if (layered) gl->endLightLayer({eng::Rect(0, 32, 32, 32)});
            gl->setBlend(eng::Blend::Additive);
            drawQuad(*gl, picture.get(), 30, 30, 46, 46);
            gl->setBlend(eng::Blend::Alpha);
        }
        drawQuad(*gl, picture.get(), 20, 36, 36, 52);
        fill({0, 0, 0, dim}, halves);
        drawQuad(*gl, picture.get(), 40, 4, 56, 20);  // over the dimming, as bright as ever
        gl->present();
        Shown shown{gl->readFrame().pixels, gl->drawCalls()};
        for (size_t i = 3; i < shown.pixels.size(); i += 4) shown.pixels[i] = 255;  // alpha is not shown
        return shown;
    };
    frame(false, false, 0, true);  // the device's first frame carries its one-pixel probe of the window
    for (bool cover : {false, true})
        for (bool light : {false, true})
            for (uint8_t dim : {0, 1, 128, 191, 255}) {
                SCOPED_TRACE(testing::Message()
                             << "cover " << cover << ", light " << light << ", dimming " << int(dim));
                const Shown whole = frame(cover, light, dim, false), halves = frame(cover, light, dim, true);
                ASSERT_EQ(whole.pixels.size(), halves.pixels.size());
                int largest = 0;
                for (size_t i = 0; i < whole.pixels.size(); ++i)
                    largest = std::max(largest, std::abs(int(whole.pixels[i]) - int(halves.pixels[i])));
                EXPECT_LE(largest, 2) << "rounding the colours scaled, or the frame's";
                // The halves take one call (they batch); the whole fill none (light added before a
                // dimming takes one more, over the light alone).
                if (!light || dim == 0 || dim == 255) {
                    EXPECT_LT(whole.calls, halves.calls);
                }
            }
}

TEST_F(GlDevice, AnUnchangedFrameIsNotPresentedAgain) {
    Image red{1, 1, {255, 0, 0, 255}};
    auto texture = gl->createTexture(red);
    auto frame = [&](const eng::Texture* t, float x, float hiddenX = -1) {
        gl->clear({0, 0, 0, 255});
        if (hiddenX >= 0) {
            drawQuad(*gl, t, hiddenX, 20, hiddenX + 10, 30);  // under the opaque cover below
            drawQuad(*gl, nullptr, 0, 0, kSize, kSize, {0, 0, 90, 255});
        }
        drawQuad(*gl, t, x, 0, x + 10, 10);
        gl->present();
        return gl->lastPresentShown();
    };
    EXPECT_TRUE(frame(texture.get(), 0));
    EXPECT_FALSE(frame(texture.get(), 0)) << "the same frame";
    EXPECT_TRUE(frame(texture.get(), 1)) << "moved";
    EXPECT_FALSE(frame(texture.get(), 1.3f)) << "moved within the same output pixel";
    EXPECT_TRUE(frame(texture.get(), 1.6f)) << "moved to the next pixel";
    gl->invalidate();
    EXPECT_TRUE(frame(texture.get(), 1.6f)) << "the window lost its content";
    EXPECT_TRUE(frame(texture.get(), 2, 5));
    EXPECT_FALSE(frame(texture.get(), 2, 40)) << "only what is hidden moved";
    // A new texture may get the deleted one's driver name: still a different frame.
    texture.reset();
    frame(nullptr, 30);
    Image blue{1, 1, {0, 0, 255, 255}};
    texture = gl->createTexture(blue);
    EXPECT_TRUE(frame(texture.get(), 1));
    EXPECT_EQ(gl->presents(), 7u);
}

TEST_F(GlDevice, LargePicturesAreHalvedWhileTheWindowShowsHalfTheFrame) {
    // 512 x 512 texels in 2 x 2 blocks: opaque blue blocks, and blocks of one opaque red texel among
    // three transparent green ones (their colour must not leak into the mean).
    constexpr int kSide = 512;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            auto* p = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
            const bool mixed = ((x / 2) + (y / 2)) % 2 == 1, first = x % 2 == 0 && y % 2 == 0;
            const uint8_t blue[4] = {0, 0, 255, 255}, red[4] = {255, 0, 0, 255}, clear[4] = {0, 255, 0, 0};
            std::memcpy(p, !mixed ? blue : first ? red : clear, 4);
        }
    const support::TempDir temp("brasslo-halved");
    const std::string png = temp.file("halved.png");
    ASSERT_EQ(IMG_SavePNG(surface, png.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);

    gl.reset();
    gl = std::make_unique<eng::GlGraphics>(window, 2 * kSize, 2 * kSize, false);  // shown at half size
    ASSERT_TRUE(gl->ok()) << gl->error();
    std::string why;
    auto picture = gl->loadTexture(png, "halved", why);
    ASSERT_NE(picture, nullptr) << why;
    EXPECT_EQ(picture->width(), kSide) << "the picture keeps its size for the game";
    // The window's 64 x 64 pixels show the picture's first 128 x 128 texels (vertices are in window
    // pixels), so each window pixel is one halved texel: the mean of a 2 x 2 block.
    gl->clear({0, 0, 0, 255});
    drawQuad(*gl, picture.get(), 0, 0, kSize, kSize, support::kWhite, {0, 0, 0.25f, 0.25f});
    Image half = gl->readFrame();
    ASSERT_EQ(half.width, kSize);
    EXPECT_EQ(pixel(half, 10, 10), (Color4B{0, 0, 255, 255}));
    const Color4B mixed = pixel(half, 11, 10);  // a quarter-covered red texel over black
    EXPECT_NEAR(mixed.r, 64, 2);
    EXPECT_EQ(mixed.g, 0) << "the transparent texels' colour leaked in";
    EXPECT_EQ(mixed.b, 0);
}

// A picture stored without alpha goes up as RGB rows: at an odd width (rows not four-byte aligned),
// whole and halved, it draws exactly what the same picture stored as RGBA draws, and is opaque
// throughout without an alpha scan.
TEST_F(GlDevice, PicturesWithoutAlphaDrawAsTheirRgbaCopies) {
    constexpr int kWide = 515, kHigh = 512;  // at least the halving size
    const support::TempDir temp("brasslo-rgb");
    auto save = [&](Uint32 format, const char* name) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWide, kHigh, 32, format);
        EXPECT_NE(surface, nullptr);
        for (int y = 0; y < kHigh; ++y)
            for (int x = 0; x < kWide; ++x) {
                const uint8_t r = static_cast<uint8_t>(x * 7), g = static_cast<uint8_t>(y * 3),
                              b = static_cast<uint8_t>((x ^ y) * 5);
                const Uint32 value = SDL_MapRGBA(surface->format, r, g, b, 255);
                std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch +
                                x * surface->format->BytesPerPixel,
                            &value, surface->format->BytesPerPixel);
            }
        const std::string path = temp.file(std::string(name) + ".png");
        EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(surface);
        return path;
    };
    const std::string rgb = save(SDL_PIXELFORMAT_RGB24, "rgb"), rgba = save(SDL_PIXELFORMAT_RGBA32, "rgba");
    auto draw = [&](const std::string& path) {
        std::string why;
        auto picture = gl->loadTexture(path, "picture", why);
        EXPECT_NE(picture, nullptr) << why;
        if (!picture) return Image{};
        gl->clear({0, 0, 0, 255});
        // The picture's last 64 x 64 pixels (its odd column included) on the window's pixels.
        const float u0 = float(kWide - 2 * kSize) / kWide, v0 = float(kHigh - 2 * kSize) / kHigh;
        drawQuad(*gl, picture.get(), 0, 0, kSize, kSize, support::kWhite, {u0, v0, 1, 1});
        Image frame = gl->readFrame();
        EXPECT_TRUE(picture->opaque());
        EXPECT_EQ(picture->visibleBounds().size.width, kWide);
        EXPECT_TRUE(picture->shape().points.empty());
        return frame;
    };
    for (const int frame : {kSize, 2 * kSize}) {  // whole, then halved
        SCOPED_TRACE(frame == kSize ? "whole" : "halved");
        gl.reset();
        gl = std::make_unique<eng::GlGraphics>(window, frame, frame, false);
        ASSERT_TRUE(gl->ok()) << gl->error();
        const Image fromRgb = draw(rgb), fromRgba = draw(rgba);
        ASSERT_EQ(fromRgb.width, kSize);
        EXPECT_EQ(fromRgb.pixels, fromRgba.pixels);
        EXPECT_NE(pixel(fromRgb, kSize - 1, kSize / 2), (Color4B{0, 0, 0, 255})) << "the last column is missing";
    }
}

// A large JPEG kept halved comes decoded at half size (never whole): it draws within a few levels of
// the same picture stored as a PNG, decoded whole and halved, whether read at once or when first drawn.
TEST_F(GlDevice, LargeJpegsKeptHalvedDrawAsTheirHalvedPngs) {
    constexpr int kWide = 641, kHigh = 513;
    const support::TempDir temp("brasslo-jpeg-half");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWide, kHigh, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    for (int y = 0; y < kHigh; ++y)
        for (int x = 0; x < kWide; ++x) {
            auto* p = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 3;
            p[0] = static_cast<uint8_t>(x / 3), p[1] = static_cast<uint8_t>(y / 3), p[2] = static_cast<uint8_t>(90);
        }
    const std::string jpeg = temp.file("big.jpg"), png = temp.file("big.png");
    ASSERT_EQ(IMG_SaveJPG(surface, jpeg.c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    std::string why;
    SDL_Surface* decoded = eng::decodeImage(jpeg, 0, why, true);  // the JPEG's own pixels, for the PNG
    ASSERT_NE(decoded, nullptr) << why;
    ASSERT_EQ(IMG_SavePNG(decoded, png.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(decoded);

    const auto draw = [&](const std::string& path) {
        auto picture = gl->loadTexture(path, "big", why);
        EXPECT_NE(picture, nullptr) << why;
        if (!picture) return Image{};
        EXPECT_EQ(picture->width(), kWide);
        EXPECT_TRUE(picture->opaque());
        gl->clear({0, 0, 0, 255});
        // The picture's last 128 x 128 pixels, odd column and row included, on the window's 64 x 64.
        const float u0 = float(kWide - 2 * kSize) / kWide, v0 = float(kHigh - 2 * kSize) / kHigh;
        drawQuad(*gl, picture.get(), 0, 0, kSize, kSize, support::kWhite, {u0, v0, 1, 1});
        return gl->readFrame();
    };
    for (const bool first : {true, false}) {  // asked for before the first frame, then after it
        SCOPED_TRACE(first ? "before the first frame" : "after it");
        gl.reset();
        gl = std::make_unique<eng::GlGraphics>(window, 2 * kSize, 2 * kSize, false);  // shown at half size
        ASSERT_TRUE(gl->ok()) << gl->error();
        if (!first) {
            gl->clear({0, 0, 0, 255});
            gl->present();
        }
        const Image fromJpeg = draw(jpeg), fromPng = draw(png);
        ASSERT_EQ(fromJpeg.pixels.size(), fromPng.pixels.size());
        int largest = 0;
        for (size_t i = 0; i < fromJpeg.pixels.size(); ++i)
            largest = std::max(largest, std::abs(int(fromJpeg.pixels[i]) - int(fromPng.pixels[i])));
        EXPECT_LE(largest, 6);
        EXPECT_NE(pixel(fromJpeg, kSize - 1, kSize - 1), (Color4B{0, 0, 0, 255})) << "the last texels are missing";
    }
}

// A red square in a transparent margin, written to `dir`/inked.png (the path; empty when it cannot
// be): the visible bounds shrink to (7, 7, 18, 18) once its pixels are read.
constexpr int kInkedSide = 32;
std::string writeInked(const std::string& dir) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kInkedSide, kInkedSide, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {};
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
    const SDL_Rect ink{8, 8, 16, 16};
    SDL_FillRect(surface, &ink, SDL_MapRGBA(surface->format, 255, 0, 0, 255));
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/inked.png";
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return saved ? path : std::string();
}

// `from`'s signature and header chunk, then image data that is not compressed data at all: a picture
// whose size reads well and whose pixels never do.
void writeDamaged(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(to, std::ios::binary);
    out << bytes.substr(0, 33) << std::string("\0\0\0\x10IDAT", 8) << std::string(20, '\x5a');
}

// Pictures asked for before the first frame is shown are read for their size only: one the first
// frame draws gets its pixels for it, one the frame hides (under an opaque cover) with the next frame
// shown, and one whose file is damaged past its header draws nothing.
TEST_F(GlDevice, PicturesAskedForBeforeTheFirstFrameGetTheirPixelsWhenFirstNeeded) {
    constexpr int kSide = kInkedSide;
    const support::TempDir temp("brasslo-waiting");
    const std::string dir = temp.path();
    const std::string inked = writeInked(dir), damaged = dir + "/damaged.png";
    ASSERT_FALSE(inked.empty()) << IMG_GetError();
    writeDamaged(inked, damaged);
    std::string why;
    auto shown = gl->loadTexture(inked, "shown", why), hidden = gl->loadTexture(inked, "hidden", why),
         broken = gl->loadTexture(damaged, "broken", why);
    ASSERT_TRUE(shown && hidden && broken) << why;
    const eng::Rect whole(0, 0, kSide, kSide), measured(7, 7, 18, 18);
    EXPECT_EQ(hidden->width(), kSide);
    EXPECT_EQ(hidden->visibleBounds(), whole) << "read before a frame needs it";

    auto cover = gl->createTexture(gradient(16, true));
    gl->clear({0, 0, 0, 255});
    drawQuad(*gl, hidden.get(), 0, 0, kSide, kSide);
    drawQuad(*gl, cover.get(), 0, 0, kSize, kSize);  // hides what came before it
    drawQuad(*gl, shown.get(), 0, 0, kSide, kSide);
    drawQuad(*gl, broken.get(), kSide, 0, kSize, kSide);
    gl->present();
    EXPECT_EQ(shown->visibleBounds(), measured);
    EXPECT_EQ(hidden->visibleBounds(), whole) << "read for a frame that hides it";
    EXPECT_TRUE(broken->visibleBounds().size.width == 0 && broken->visibleBounds().size.height == 0);

    gl->clear({0, 0, 0, 255});
    drawQuad(*gl, broken.get(), 0, 0, kSize, kSize);
    const Image frame = gl->readFrame();
    ASSERT_EQ(frame.width, kSize);
    for (const auto& [x, y] : {std::pair{0, 0}, {kSize / 2, kSize / 2}, {kSize - 1, kSize - 1}})
        EXPECT_EQ(pixel(frame, x, y), (Color4B{0, 0, 0, 255})) << "the damaged picture drew something";
    gl->present();
    EXPECT_EQ(hidden->visibleBounds(), measured) << "not read once the first frame was shown";
}

// Once frames are shown, pictures decode on the device's threads: loading one reads its header only,
// decoding() says they are on their way, and a frame that draws one before its decode is done waits
// for it, so no frame shows a picture part drawn; a damaged one draws nothing. finishDecodes() gives
// every picture its pixels at once (scripted runs).
TEST_F(GlDevice, PicturesDecodedInTheBackgroundAreNeverDrawnHalfDone) {
    gl->decodeInBackground(2);
    gl->clear({0, 0, 0, 255});
    gl->present();
    const support::TempDir temp("brasslo-background");
    const std::string dir = temp.path();
    const std::string inked = writeInked(dir), damaged = dir + "/damaged.png";
    ASSERT_FALSE(inked.empty()) << IMG_GetError();
    writeDamaged(inked, damaged);
    const eng::Rect measured(7, 7, 18, 18);
    for (int round = 0; round < 8; ++round) {  // the decodes end at any point of the frame
        std::string why;
        auto picture = gl->loadTexture(inked, "picture" + std::to_string(round), why);
        auto broken = gl->loadTexture(damaged, "broken" + std::to_string(round), why);
        ASSERT_TRUE(picture && broken) << why;
        EXPECT_TRUE(gl->decoding());
        gl->clear({0, 0, 0, 255});
        drawQuad(*gl, picture.get(), 0, 0, kInkedSide, kInkedSide);
        drawQuad(*gl, broken.get(), kInkedSide, 0, kSize, kInkedSide);
        const Image frame = gl->readFrame();
        ASSERT_EQ(frame.width, kSize);
        EXPECT_EQ(pixel(frame, 16, 16), (Color4B{255, 0, 0, 255})) << "round " << round;
        EXPECT_EQ(pixel(frame, kInkedSide + 16, 16), (Color4B{0, 0, 0, 255})) << "the damaged picture drew";
        EXPECT_EQ(picture->visibleBounds(), measured);
        gl->present();
        EXPECT_FALSE(gl->decoding());
    }
    std::string why;
    auto notDrawn = gl->loadTexture(inked, "not drawn", why);
    ASSERT_NE(notDrawn, nullptr) << why;
    EXPECT_EQ(notDrawn->visibleBounds(), eng::Rect(0, 0, kInkedSide, kInkedSide)) << "decoded as it was asked for";
    gl->finishDecodes();
    EXPECT_FALSE(gl->decoding());
    EXPECT_EQ(notDrawn->visibleBounds(), measured);
}

// Large pictures are decoded in the background one at a time, so that their decoded rows, each held
// until it goes up, never add up; a small one is not held back behind them, and each gets its pixels.
TEST_F(GlDevice, LargePicturesDecodeInTheBackgroundOneAtATime) {
    gl->decodeInBackground(2);
    gl->clear({0, 0, 0, 255});
    gl->present();
    const support::TempDir temp("brasslo-one-large");
    const std::string dir = temp.path();
    const std::string large = dir + "/large.png", inked = writeInked(dir);
    ASSERT_FALSE(inked.empty()) << IMG_GetError();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 200, 0));
    ASSERT_EQ(IMG_SavePNG(surface, large.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    std::string why;
    auto first = gl->loadTexture(large, "first", why), second = gl->loadTexture(large, "second", why),
         small = gl->loadTexture(inked, "small", why);
    ASSERT_TRUE(first && second && small) << why;
    const auto of = [](const std::shared_ptr<eng::Texture>& t) -> const eng::GlTexture& {
        return static_cast<const eng::GlTexture&>(*t);
    };
    const auto waiting = [&](const std::shared_ptr<eng::Texture>& t) { return !of(t).waitingPath().empty(); };
    EXPECT_NE(of(first).decode(), nullptr);
    EXPECT_EQ(of(second).decode(), nullptr) << "started while the first was on its way";
    EXPECT_NE(of(small).decode(), nullptr) << "held back behind a large one";
    for (int frame = 0; frame < 5000 && waiting(first); ++frame) {
        gl->present();  // pictures whose decodes are done go up
        SDL_Delay(1);
    }
    ASSERT_FALSE(waiting(first));
    EXPECT_TRUE(of(second).decode() || !waiting(second)) << "not started once the first went up";
    gl->clear({0, 0, 0, 255});
    drawQuad(*gl, second.get(), 0, 0, kSize, kSize);
    const Image frame = gl->readFrame();
    ASSERT_EQ(frame.width, kSize);
    EXPECT_EQ(pixel(frame, kSize / 2, kSize / 2), (Color4B{0, 200, 0, 255}));
}

// A page makes its context after the launch: textures made before it keep their pixels, and a frame
// drawn before it decodes the pictures it draws (here the files are gone by the time the context
// comes, so only those decoded before it can show).
TEST_F(GlDevice, ADeviceWhoseContextComesLaterDecodesTheFirstFramesPicturesBeforeIt) {
    gl.reset();
    gl = std::make_unique<eng::GlGraphics>(window, kSize, kSize, false, true);
    ASSERT_TRUE(gl->ok());
    constexpr int kSide = kInkedSide;
    const support::TempDir temp("brasslo-late");
    const std::string dir = temp.path();
    const std::string inked = writeInked(dir);
    ASSERT_FALSE(inked.empty()) << IMG_GetError();
    std::string why;
    auto drawn = gl->loadTexture(inked, "drawn", why), notDrawn = gl->loadTexture(inked, "not drawn", why);
    auto made = gl->createTexture(gradient(16, true));
    ASSERT_TRUE(drawn && notDrawn && made) << why;

    gl->clear({0, 0, 0, 255});
    drawQuad(*gl, drawn.get(), 0, 0, kSide, kSide);
    gl->present();
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(gl->makeContext()) << gl->error();
    EXPECT_EQ(drawn->visibleBounds(), eng::Rect(7, 7, 18, 18)) << "measured when its pixels went up";

    gl->clear({0, 0, 0, 255});
    drawQuad(*gl, drawn.get(), 0, 0, kSide, kSide);
    drawQuad(*gl, notDrawn.get(), kSide, 0, kSize, kSide);
    drawQuad(*gl, made.get(), 0, kSide, 16, kSide + 16);
    const Image frame = gl->readFrame();
    ASSERT_EQ(frame.width, kSize);
    EXPECT_EQ(pixel(frame, 16, 16), (Color4B{255, 0, 0, 255})) << "decoded before the context";
    EXPECT_EQ(pixel(frame, kSide + 16, 16), (Color4B{0, 0, 0, 255})) << "read only after its file was gone";
    EXPECT_EQ(pixel(frame, 0, kSide), (Color4B{0, 0, 200, 255})) << "made from pixels before the context";
    EXPECT_EQ(pixel(frame, 15, kSide + 15), (Color4B{255, 255, 125, 255}));
    gl->present();
}

// A texture drawn as its shape (corners cut) shows what its whole box shows: a soft sparkle turned
// and scaled, alpha-blended and added, over a picture. The shape's triangles interpolate the same
// mapping as the box's two, so the frames may differ only where a texel's sample rounds the other way.
class BoxGl : public eng::GlGraphics {
public:
    using GlGraphics::GlGraphics;
    bool fillsClearTexels() const override { return false; }
};

TEST_F(GlDevice, ATextureDrawnAsItsShapeShowsWhatItsBoxShows) {
    // Turned and shrunk (filtered), and upright at its own size between pixels (placed on whole pixels
    // and unfiltered, as its box is).
    struct Placement {
        float turn, scale, x, y;
    };
    const Placement placements[] = {{0.5f, 0.8f, 12, 4}, {0, 1, 0.4f, 0.3f}};
    const auto frameOf = [&](eng::GlGraphics& device, const Placement& p) {
        auto background = device.createTexture(gradient(64, true));
        auto sparkle = device.createTexture(lightfire::sparkle());
        EXPECT_FALSE(sparkle->shape().points.empty()) << "the sparkle has corners to cut";
        eng::Renderer renderer(device);
        // Design units upward, as the game's view maps them.
        renderer.beginFrame({0, 0, 0, 255}, eng::Affine{1, 0, 0, -1, 0, float(kSize)}, eng::Size(kSize, kSize));
        renderer.drawQuad(background.get(), eng::Rect(0, 0, 64, 64), eng::Affine::identity(), {255, 255, 255, 255});
        for (eng::Blend blend : {eng::Blend::Alpha, eng::Blend::Additive}) {
            renderer.setBlend(blend);
            const float x = blend == eng::Blend::Alpha || p.scale == 1 ? 6 : 30;
            const eng::Affine world{p.scale * std::cos(p.turn),
                                    p.scale * std::sin(p.turn),
                                    -p.scale * std::sin(p.turn),
                                    p.scale * std::cos(p.turn),
                                    x + p.x,
                                    p.y};
            renderer.drawQuad(sparkle.get(), eng::Rect(0, 0, 64, 64), world, {255, 255, 255, 230});
        }
        renderer.endFrame();
        return device.readFrame();
    };
    std::vector<Image> shaped;
    for (const Placement& p : placements) shaped.push_back(frameOf(*gl, p));
    gl.reset();
    BoxGl boxes(window, kSize, kSize, false);
    ASSERT_TRUE(boxes.ok());
    for (size_t n = 0; n < std::size(placements); ++n) {
        const Image whole = frameOf(boxes, placements[n]);
        ASSERT_EQ(shaped[n].pixels.size(), whole.pixels.size());
        int largest = 0, differing = 0;
        for (size_t i = 0; i < whole.pixels.size(); ++i) {
            if (i % 4 == 3) continue;
            const int d = std::abs(int(shaped[n].pixels[i]) - int(whole.pixels[i]));
            largest = std::max(largest, d);
            differing += d > 0;
        }
        EXPECT_LE(largest, 1) << "placement " << n << ": " << differing << " channels differ";
    }
}

// The stage's fire through a light layer on this device, against the same frame drawn straight (the
// bound is in light_fixture.h). One context at a time: the fixture's small device goes first.
TEST_F(GlDevice, FireThroughALightLayerMatchesTheDirectDrawing) {
    using namespace lightfire;
    gl.reset();
    SDL_Window* big = SDL_CreateWindow("light", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    ASSERT_NE(big, nullptr) << SDL_GetError();
    {
        Fire fire;
        const auto draw = [&](eng::GlGraphics& device, size_t& calls) {
            EXPECT_TRUE(device.ok()) << device.error();
            fire.render(device);
            Image frame = device.readFrame();
            calls = device.drawCalls();
            fire.fire->setTexture(std::shared_ptr<eng::Texture>());
            return frame;
        };
        size_t directCalls = 0;
        Image straight;
        {
            DirectGl direct(big, kWidth, kHeight, false);
            straight = draw(direct, directCalls);
        }
        // The layer drawn by OpenGL into its target, and by the span rasteriser and sent up.
        for (bool onCpu : {false, true}) {
            SCOPED_TRACE(onCpu ? "layer drawn on the CPU" : "layer drawn by OpenGL");
            size_t layeredCalls = 0;
            eng::GlGraphics layered(big, kWidth, kHeight, false);
            layered.drawLayersOnCpu(onCpu);
            const Image withLayer = draw(layered, layeredCalls);
            if (onCpu) EXPECT_EQ(layeredCalls, 1u) << "only the layer's adding is drawn by OpenGL";
            else EXPECT_GT(layeredCalls, directCalls) << "the fire went through the layer and was added back";
            EXPECT_NE(withLayer.pixels, straight.pixels) << "the light was resampled through the layer";
            expectClose(withLayer, straight);
        }
    }
    SDL_DestroyWindow(big);
}

}  // namespace
