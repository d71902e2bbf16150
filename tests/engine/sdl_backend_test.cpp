// The SDL backend offscreen and on the dummy audio driver: geometry, textures and clipping read back
// from pixels, for our software device and for the hardware device (on SDL's software renderer);
// text lines, alignment and outline; real MP3 and OGG decoding.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/backends/sdl/ImageDecode.h"
#include "engine/backends/sdl/SdlAudio.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "engine/backends/sdl/SdlGraphics.h"
#include "engine/backends/sdl/SoftwareGraphics.h"
#include "engine/scene/Label.h"
#include "tests/support/Quads.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using eng::Color4B;
using eng::Image;
using eng::Vertex;

namespace {

const std::string kFixtures = fs::path(__FILE__).parent_path() / "fixtures";
const char* const kFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

// Each device on a small offscreen frame: true, our software device; false, the hardware device's
// code on SDL's software renderer.
class FrameDevices : public ::testing::TestWithParam<bool> {
protected:
    static constexpr int kSize = 64;
    void SetUp() override {
        if (GetParam()) {
            graphics = std::make_unique<eng::SoftwareGraphics>(kSize, kSize);
            return;
        }
        surface = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        graphics = std::make_unique<eng::SdlGraphics>(renderer, kSize, kSize, false);
    }
    void TearDown() override {
        graphics.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    void quad(const eng::Texture* texture, float x0, float y0, float x1, float y1, Color4B c = support::kWhite) {
        support::drawQuad(*graphics, texture, x0, y0, x1, y1, c);
    }
    static Color4B pixel(const Image& image, int x, int y) {
        const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<eng::FrameGraphics> graphics;
};

INSTANTIATE_TEST_SUITE_P(Devices, FrameDevices, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Software" : "SdlRenderer"; });

TEST_P(FrameDevices, GeometryTexturesAndClipReachThePixels) {
    graphics->clear({255, 0, 0, 255});
    quad(nullptr, 0, 0, 32, 32, {0, 0, 255, 255});

    Image checker{2, 2, {0, 255, 0, 255, 255, 255, 0, 255, 0, 255, 255, 255, 255, 0, 255, 255}};
    auto texture = graphics->createTexture(checker);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2);
    quad(texture.get(), 32, 32, 64, 64);

    graphics->setClip(eng::Rect(0, 32, 16, 32));
    quad(nullptr, 0, 32, 32, 64, {255, 255, 255, 255});
    graphics->setClip(std::nullopt);

    Image frame = graphics->readFrame();
    ASSERT_EQ(frame.width, kSize);
    EXPECT_EQ(pixel(frame, 10, 10), (Color4B{0, 0, 255, 255})) << "untextured quad";
    EXPECT_EQ(pixel(frame, 50, 10), (Color4B{255, 0, 0, 255})) << "clear colour outside";
    EXPECT_EQ(pixel(frame, 36, 36), (Color4B{0, 255, 0, 255})) << "texel (0, 0) top-left";
    EXPECT_EQ(pixel(frame, 60, 36), (Color4B{255, 255, 0, 255})) << "texel (1, 0)";
    EXPECT_EQ(pixel(frame, 36, 60), (Color4B{0, 255, 255, 255})) << "texel (0, 1)";
    EXPECT_EQ(pixel(frame, 8, 40), (Color4B{255, 255, 255, 255})) << "inside the clip";
    EXPECT_EQ(pixel(frame, 24, 40), (Color4B{255, 0, 0, 255})) << "clipped away";
}

// A software frame of a real screen's size, and quads in the corner order the renderer emits
// (bottom-left first, frame pixels, y down).
struct SoftwareFrame {
    SoftwareFrame(int width, int height) : width(width), graphics(width, height) { graphics.clear({0, 0, 0, 255}); }
    void quad(const eng::Texture* texture, float x0, float y0, float x1, float y1, Color4B c) {
        Vertex v[4] = {{x0, y1, c.r, c.g, c.b, c.a, 0, 1},
                       {x1, y1, c.r, c.g, c.b, c.a, 1, 1},
                       {x1, y0, c.r, c.g, c.b, c.a, 1, 0},
                       {x0, y0, c.r, c.g, c.b, c.a, 0, 0}};
        int indices[6] = {0, 1, 2, 0, 2, 3};
        graphics.drawGeometry(texture, v, 4, indices, 6);
    }
    Color4B at(const Image& frame, int x, int y) const {
        const uint8_t* p = &frame.pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    int width;
    eng::SoftwareGraphics graphics;
};

TEST(SoftwareGraphicsBeyondTheFrame, ClipsGeometryAndKeepsItsTextureInPlace) {
    // A phone frame and a large picture reaching past the left and bottom edges.
    const int side = 900;
    SoftwareFrame f(1080, 1920);
    Image halves{side, side, {}};
    halves.pixels.reserve(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (uint8_t c :
                 {uint8_t(x < side / 2 ? 255 : 0), uint8_t(0), uint8_t(x < side / 2 ? 0 : 255), uint8_t(255)})
                halves.pixels.push_back(c);
    auto texture = f.graphics.createTexture(halves);
    ASSERT_NE(texture, nullptr);
    f.quad(texture.get(), -100, 1120, 800, 2020, {255, 255, 255, 255});
    Image frame = f.graphics.readFrame();
    for (int y : {1130, 1500, 1910}) {
        EXPECT_EQ(f.at(frame, 300, y), (Color4B{255, 0, 0, 255})) << "left half at y " << y;
        EXPECT_EQ(f.at(frame, 400, y), (Color4B{0, 0, 255, 255})) << "right half at y " << y;
        EXPECT_EQ(f.at(frame, 790, y), (Color4B{0, 0, 255, 255})) << "right half at y " << y;
        EXPECT_EQ(f.at(frame, 810, y), (Color4B{0, 0, 0, 255})) << "beyond the quad at y " << y;
    }
}

TEST(SoftwareGraphicsFullFrame, FillsReachEveryCornerOfATabletFrame) {
    // A layer's fill over a whole 1536 x 2048 frame, its left edge a rounding error beyond the frame
    // as the tablet's view gives it.
    const int fw = 1536, fh = 2048;
    SoftwareFrame f(fw, fh);
    f.quad(nullptr, -6.1e-5f, 0, float(fw), float(fh), {200, 0, 0, 255});
    Image frame = f.graphics.readFrame();
    for (auto [x, y] : {std::pair{1, 1}, {fw - 2, 1}, {1, fh - 2}, {fw - 2, fh - 2}, {1200, 1500}})
        EXPECT_EQ(f.at(frame, x, y).r, 200) << x << "," << y;
}

TEST_P(FrameDevices, VertexColourTintsAndBlends) {
    graphics->clear({0, 0, 0, 255});
    Image white{1, 1, {255, 255, 255, 255}};
    auto texture = graphics->createTexture(white);
    quad(texture.get(), 0, 0, 64, 64, {255, 128, 0, 255});
    quad(nullptr, 0, 0, 64, 64, {255, 255, 255, 128});
    Color4B c = pixel(graphics->readFrame(), 20, 20);
    EXPECT_NEAR(c.r, 255, 2);
    EXPECT_NEAR(c.g, 128 + (255 - 128) / 2, 3);
    EXPECT_NEAR(c.b, 128, 3);
}

TEST_P(FrameDevices, AdditiveBatchesAddLightAndLeaveTheTextureNormalAfterwards) {
    graphics->clear({100, 0, 0, 255});
    Image green{1, 1, {0, 100, 0, 255}};
    auto texture = graphics->createTexture(green);
    graphics->setBlend(eng::Blend::Additive);
    quad(texture.get(), 0, 0, 32, 64);
    graphics->setBlend(eng::Blend::Alpha);
    quad(texture.get(), 32, 0, 64, 64);
    Image frame = graphics->readFrame();
    EXPECT_EQ(pixel(frame, 10, 10), (Color4B{100, 100, 0, 255})) << "added to the red beneath";
    EXPECT_EQ(pixel(frame, 50, 10), (Color4B{0, 100, 0, 255})) << "normal blending covers it";
}

TEST_P(FrameDevices, TexturesLoadFromFilesAndSaveAsPng) {
    const support::TempDir temp("brasslo-sdl");
    const std::string png = temp.file("frame.png");
    graphics->clear({10, 20, 30, 255});
    std::string why;
    ASSERT_TRUE(graphics->saveFramePng(png, why)) << why;
    auto texture = graphics->loadTexture(png, "shot.png", why);
    ASSERT_NE(texture, nullptr) << why;
    EXPECT_EQ(texture->width(), kSize);
    EXPECT_EQ(texture->height(), kSize);
    EXPECT_EQ(texture->name(), "shot.png");
    SDL_Surface* back = IMG_Load(png.c_str());
    ASSERT_NE(back, nullptr);
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<Uint32*>(back->pixels)[0], back->format, &r, &g, &b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{10, 20, 30}));
    SDL_FreeSurface(back);

    EXPECT_EQ(graphics->loadTexture(kFixtures + "/missing.png", "missing.png", why), nullptr);
    EXPECT_EQ(graphics->loadTexture(kFixtures + "/tone.mp3", "tone.mp3", why), nullptr) << "not an image";
    EXPECT_EQ(graphics->createTexture(Image{}), nullptr);
}

// Image files of every size and state: within the budget (4096 a side) they load; larger ones are
// refused from their header, before decoding; cut-off files are refused as damaged.
TEST_P(FrameDevices, ImagesOverTheBudgetOrCutShortAreRefused) {
    const support::TempDir temp("brasslo-images");
    const fs::path dir = temp.path();
    auto save = [&](const std::string& name, int w, int h) {
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, 200, 100, 50, 255));
        const std::string path = (dir / name).string();
        bool saved =
            name.ends_with(".png") ? IMG_SavePNG(image, path.c_str()) == 0 : IMG_SaveJPG(image, path.c_str(), 90) == 0;
        SDL_FreeSurface(image);
        return saved ? path : std::string();
    };
    auto cut = [](const std::string& path, double keep) {
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, size_t(bytes.size() * keep));
        return path;
    };
    // A PNG whose header claims 20000 x 20000: decoding it would take 1.6 GB.
    const std::string huge = (dir / "huge.png").string();
    std::ofstream(huge, std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 29);
    const struct {
        const char* what;
        std::string path;
        const char* why;  // nullptr: loads
    } cases[] = {
        {"4096 wide", save("wide.png", 4096, 2), nullptr},
        {"JPEG", save("small.jpg", 40, 30), nullptr},
        {"4097 wide", save("wider.png", 4097, 2), "4097 x 2 pixels, over the limit of 4096 a side"},
        {"4097 high", save("taller.jpg", 8, 4097), "8 x 4097 pixels, over the limit of 4096 a side"},
        {"huge header", huge, "20000 x 20000 pixels, over the limit of 4096 a side"},
        {"JPEG cut to a third", cut(save("cut.jpg", 64, 64), 1.0 / 3), "damaged (the file is cut short)"},
        {"PNG cut to a third", cut(save("cut.png", 64, 64), 1.0 / 3), "not an image, or damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.empty()) << "fixture not saved";
        std::string why;
        auto texture = graphics->loadTexture(c.path, c.what, why);
        if (!c.why) {
            EXPECT_NE(texture, nullptr) << why;
            continue;
        }
        // The software device reads a picture's header when loading it and decodes it when first
        // drawing it: a file whose header is sound but whose data is cut short shows nothing.
        if (GetParam() && c.path.ends_with("cut.png")) {
            ASSERT_NE(texture, nullptr);
            graphics->clear({0, 0, 0, 255});
            quad(texture.get(), 0, 0, kSize, kSize);
            const eng::Image frame = graphics->readFrame();
            bool black = !frame.pixels.empty();
            for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
                black = black && frame.pixels[i] == 0 && frame.pixels[i + 1] == 0 && frame.pixels[i + 2] == 0;
            EXPECT_TRUE(black) << "drawn as nothing over the black";
            EXPECT_EQ(texture->visibleBounds(), eng::Rect());
            continue;
        }
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
}

// A JPEG asked for at half size comes as RGB24 of (w + 1) / 2 x (h + 1) / 2, odd sides included, each
// pixel near the mean of its 2 x 2 block of the whole decode; PNGs come whole. A JPEG whose header
// is sound but which holds no image is refused either way, with the decoder's reason.
TEST(ImageDecodeAtHalf, JpegsComeAtHalfSizeNearTheWholeDecodesMeans) {
    const support::TempDir temp("brasslo-half");
    constexpr int kWide = 203, kHigh = 151;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, kWide, kHigh, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < kHigh; ++y)
        for (int x = 0; x < kWide; ++x) {
            auto* p = static_cast<uint8_t*>(image->pixels) + y * image->pitch + x * 3;
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(128 + (x - y) / 4);
        }
    const std::string jpeg = temp.file("picture.jpg"), png = temp.file("picture.png");
    ASSERT_EQ(IMG_SaveJPG(image, jpeg.c_str(), 95), 0) << IMG_GetError();
    ASSERT_EQ(IMG_SavePNG(image, png.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(image);

    std::string why;
    SDL_Surface* whole = eng::decodeImage(jpeg, 0, why, true);
    ASSERT_NE(whole, nullptr) << why;
    SDL_Surface* half = eng::decodeImage(jpeg, 0, why, true, true);
    ASSERT_NE(half, nullptr) << why;
    EXPECT_EQ(half->w, (kWide + 1) / 2);
    EXPECT_EQ(half->h, (kHigh + 1) / 2);
    EXPECT_EQ(half->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGB24));
    int largest = 0;
    for (int y = 0; y < half->h; ++y)
        for (int x = 0; x < half->w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int wx = std::min(2 * x + dx, kWide - 1), wy = std::min(2 * y + dy, kHigh - 1);
                        sum += static_cast<const uint8_t*>(whole->pixels)[wy * whole->pitch + wx * 3 + c];
                    }
                const int got = static_cast<const uint8_t*>(half->pixels)[y * half->pitch + x * 3 + c];
                largest = std::max(largest, std::abs(got - (sum + 2) / 4));
            }
    EXPECT_LE(largest, 6) << "the half-size decode strays from the whole one";
    SDL_FreeSurface(whole);
    SDL_FreeSurface(half);

    SDL_Surface* fromPng = eng::decodeImage(png, 0, why, true, true);
    ASSERT_NE(fromPng, nullptr) << why;
    EXPECT_EQ(fromPng->w, kWide);
    SDL_FreeSurface(fromPng);

    // Start of image, a frame header of 16 x 16, end of image: no scan.
    const std::string empty = temp.file("empty.jpg");
    std::ofstream(empty, std::ios::binary) << std::string(
        "\xff\xd8\xff\xc0\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00\xff\xd9", 17);
    for (const bool atHalf : {false, true}) {
        SCOPED_TRACE(atHalf ? "at half" : "whole");
        why.clear();
        EXPECT_EQ(eng::decodeImage(empty, 0, why, true, atHalf), nullptr);
        EXPECT_EQ(why.rfind("not an image, or damaged: ", 0), 0u) << why;
        EXPECT_GT(why.size(), std::string("not an image, or damaged: ").size()) << "no reason given";
    }
}

TEST(SoftwareGraphicsInAWindow, PresentShowsTheFrameLetterboxedOnTheWindowSurface) {
    // A window without OpenGL (SDL's dummy video driver has none): the frame is scaled onto the
    // window's surface, centred, with black bars.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, 80, 40, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        eng::SoftwareGraphics graphics(20, 20, window);
        EXPECT_EQ(graphics.frameRectInWindow().x, 20);
        EXPECT_EQ(graphics.frameRectInWindow().w, 40);
        graphics.clear({200, 30, 10, 255});
        graphics.present();
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        ASSERT_NE(screen, nullptr);
        const auto at = [&](int x, int y) {
            Uint8 r, g, b;
            SDL_GetRGB(static_cast<Uint32*>(screen->pixels)[y * screen->pitch / 4 + x], screen->format, &r, &g, &b);
            return std::array<int, 3>{r, g, b};
        };
        EXPECT_EQ(at(40, 20), (std::array<int, 3>{200, 30, 10})) << "the frame in the middle";
        EXPECT_EQ(at(5, 20), (std::array<int, 3>{0, 0, 0})) << "a bar beside it";
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
}

// Columns [first, last] holding any visible pixel in rows [top, bottom).
std::pair<int, int> inkColumns(const Image& image, int top, int bottom) {
    int first = image.width, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 3] > 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(SdlFontsText, LinesAreStackedAndAligned) {
    ASSERT_EQ(access(kFont, R_OK), 0) << "fonts-nanum is needed";
    eng::SdlFonts fonts;
    eng::TextStyle style;
    style.fontPath = kFont;
    style.size = 32;
    const std::string text = "Wide first line\n가나";
    Image one = fonts.render("Wide first line", style, eng::TextAlign::Left);
    Image left = fonts.render(text, style, eng::TextAlign::Left);
    Image center = fonts.render(text, style, eng::TextAlign::Center);
    Image right = fonts.render(text, style, eng::TextAlign::Right);
    ASSERT_GT(one.height, 0);
    EXPECT_EQ(left.height, 2 * one.height);
    EXPECT_EQ(left.width, one.width) << "as wide as the widest line";
    const int h = one.height;
    auto [l0, l1] = inkColumns(left, h, 2 * h);
    auto [c0, c1] = inkColumns(center, h, 2 * h);
    auto [r0, r1] = inkColumns(right, h, 2 * h);
    ASSERT_GE(l1, 0) << "Hangul is drawn";
    EXPECT_LT(l0, 4);
    EXPECT_NEAR((c0 + c1) / 2.0, left.width / 2.0, 3);
    EXPECT_GT(r1, right.width - 5);
    EXPECT_NEAR(c0 - l0, (r0 - l0) / 2.0, 2);
}

TEST(SdlFontsText, OutlineIsDrawnUnderTheFill) {
    eng::SdlFonts fonts;
    eng::TextStyle style;
    style.fontPath = kFont;
    style.size = 40;
    style.color = {255, 0, 0, 255};
    Image plain = fonts.render("O", style, eng::TextAlign::Left);
    style.outlineColor = {0, 0, 255, 255};
    style.outlineWidth = 4;
    Image outlined = fonts.render("O", style, eng::TextAlign::Left);
    EXPECT_EQ(outlined.width, plain.width + 8);
    EXPECT_EQ(outlined.height, plain.height + 8);
    int red = 0, blue = 0;
    for (size_t i = 0; i < outlined.pixels.size(); i += 4) {
        const uint8_t* p = &outlined.pixels[i];
        if (p[3] < 250) continue;
        if (p[0] > 240 && p[2] < 15) ++red;
        if (p[2] > 240 && p[0] < 15) ++blue;
    }
    EXPECT_GT(red, 50) << "the fill stays on top";
    EXPECT_GT(blue, 50) << "the outline shows around it";
}

// A label's size comes from measure() before its text is rasterised: it must be the size render()
// gives, lines, outlines, Hangul and spaces included.
TEST(SdlFontsText, MeasuredSizesAreTheRenderedSizes) {
    eng::SdlFonts fonts;
    const char* texts[] = {"7", "Mode:\nHard", "Brasslo 12", "한국어 설명\n둘째 줄", " spaced ", "a\n\nlast", "W."};
    for (int outline : {0, 3, 5})
        for (float size : {20.0f, 60.0f, 90.0f})
            for (const char* text : texts) {
                eng::TextStyle style;
                style.fontPath = kFont;
                style.size = size;
                style.outlineWidth = outline;
                style.outlineColor = {255, 255, 255, 255};
                const Image image = fonts.render(text, style, eng::TextAlign::Center);
                const eng::Size measured = fonts.measure(text, style, eng::TextAlign::Center);
                ASSERT_GT(image.width, 0) << text;
                EXPECT_EQ(measured, eng::Size(float(image.width), float(image.height)))
                    << text << " at " << size << ", outline " << outline;
            }
    eng::TextStyle style;
    style.fontPath = kFixtures + "/missing.ttf";
    EXPECT_EQ(fonts.measure("text", style, eng::TextAlign::Left), eng::Size());
    style.fontPath = kFont;
    EXPECT_EQ(fonts.measure("", style, eng::TextAlign::Left), eng::Size());
}

TEST(SdlFontsText, EmptyTextOrUnusableFontGiveAnEmptyImage) {
    eng::SdlFonts fonts;
    eng::TextStyle style;
    style.fontPath = kFont;
    EXPECT_EQ(fonts.render("", style, eng::TextAlign::Left).width, 0);
    style.fontPath = kFixtures + "/missing.ttf";
    EXPECT_EQ(fonts.render("text", style, eng::TextAlign::Left).width, 0);
}

TEST(SdlAudioDevice, DecodesMp3AndOggAndDrivesTheMusicChannel) {
    eng::SdlAudio audio(true);
    ASSERT_TRUE(audio.mixerOpen()) << "the dummy driver always opens";
    auto mp3 = audio.load(kFixtures + "/tone.mp3");
    auto ogg = audio.load(kFixtures + "/tone.ogg");
    ASSERT_NE(mp3, nullptr);
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(audio.load(kFixtures + "/missing.mp3"), nullptr);
    const support::TempDir temp("brasslo-garbage");
    const std::string garbage = temp.file("garbage.mp3");
    std::ofstream(garbage) << "this is not a sound";
    EXPECT_EQ(audio.load(garbage), nullptr);

    audio.setMusicVolume(0.5f);
    audio.playMusic(ogg, true);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());

    int first = audio.play(mp3, true, 1.0f, 0.0f);
    int second = audio.play(mp3, true, 1.0f, 0.0f);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    audio.stopVoice(first);
    EXPECT_EQ(Mix_Playing(-1), 1) << "the second voice plays on";
    audio.stopVoice(first);
    audio.stopVoice(second);
    EXPECT_EQ(Mix_Playing(-1), 0);
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
}

// A page's first frame does not wait for the catalogue: loading only finds each file.
TEST(SdlAudioDevice, DeferredSoundsAreFoundAtOnceAndDecodedWhenPlayedOrAskedFor) {
    eng::SdlAudio audio(true, true);
    ASSERT_TRUE(audio.mixerOpen());
    EXPECT_EQ(audio.load(kFixtures + "/missing.mp3"), nullptr) << "a missing file is missing at once";
    const support::TempDir temp("brasslo-garbage");
    const std::string garbage = temp.file("garbage.mp3");
    std::ofstream(garbage) << "this is not a sound";
    auto mp3 = audio.load(kFixtures + "/tone.mp3");
    auto ogg = audio.load(kFixtures + "/tone.ogg");
    auto bad = audio.load(garbage);
    auto dropped = audio.load(kFixtures + "/tone.mp3");
    ASSERT_TRUE(mp3 && ogg && bad && dropped);
    dropped.reset();

    EXPECT_GT(audio.play(ogg, false, 1.0f, 0.0f), 0) << "decoded as it is first played";
    EXPECT_TRUE(audio.decodeNext());  // tone.mp3
    EXPECT_TRUE(audio.decodeNext());  // the garbage, to nothing
    EXPECT_FALSE(audio.decodeNext()) << "neither the played sound nor the released one is decoded again";
    EXPECT_GT(audio.play(mp3, false, 1.0f, 0.0f), 0);
    EXPECT_EQ(audio.play(bad, false, 1.0f, 0.0f), -1);
}

// A long sound (narration, music) is not decoded ahead and not kept: its data is held while a voice
// or the music plays it and goes after; a short one stays decoded. Each cue still plays at once.
TEST(SdlAudioDevice, LongSoundsAreHeldOnlyWhilePlayed) {
    eng::SdlAudio audio(true, true);
    ASSERT_TRUE(audio.mixerOpen());
    // A second of silence as a WAV file, over the long sounds' file size.
    const std::string wav = fs::temp_directory_path() / ("brasslo-long-" + std::to_string(getpid()) + ".wav");
    {
        const uint32_t rate = 22050, bytes = rate * 2;
        std::ofstream out(wav, std::ios::binary);
        const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out << "RIFF";
        u32(36 + bytes);
        out << "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
        out << "data";
        u32(bytes);
        out << std::string(bytes, '\0');
    }
    ASSERT_GT(static_cast<long long>(fs::file_size(wav)), eng::SdlAudio::kLongFileBytes);
    auto effect = audio.load(kFixtures + "/tone.mp3");
    auto narration = audio.load(wav);
    ASSERT_TRUE(effect && narration);
    EXPECT_TRUE(audio.decodeNext());
    EXPECT_FALSE(audio.decodeNext()) << "the long one is not decoded ahead";
    const size_t kept = audio.decodedBytes();
    EXPECT_GT(kept, 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int voice = audio.play(narration, false, 1.0f, 0.0f);
        ASSERT_GT(voice, 0) << "decoded on the spot";
        EXPECT_EQ(Mix_Playing(-1), 1);
        EXPECT_EQ(audio.decodedBytes(), kept + 4 * 22050u) << "a second of 16-bit stereo held while it plays";
        audio.stopVoice(voice);
        audio.decodeNext();  // a frame later
        EXPECT_EQ(audio.decodedBytes(), kept) << "its data gone, the effect's kept";
    }
    audio.playMusic(narration, false);
    EXPECT_EQ(audio.decodedBytes(), kept + 4 * 22050u) << "held by the music";
    audio.stopMusic();
    narration.reset();
    fs::remove(wav);
}

// A page opens its device after its first frame: what the game asked of it before then starts when
// it opens, voices keep the ids they were given, and the music keeps its last state.
TEST(SdlAudioDevice, ADeviceOpenedLaterStartsWhatWasAskedMeanwhile) {
    for (const bool pausedBeforeOpen : {false, true}) {
        SCOPED_TRACE(pausedBeforeOpen ? "music paused before the device opened" : "music playing");
        eng::SdlAudio audio(true, true, true);
        EXPECT_FALSE(audio.mixerOpen());
        EXPECT_EQ(audio.load(kFixtures + "/missing.mp3"), nullptr) << "a missing file is missing at once";
        auto tone = audio.load(kFixtures + "/tone.ogg");
        auto music = audio.load(kFixtures + "/tone.mp3");
        ASSERT_TRUE(tone && music);
        EXPECT_FALSE(audio.decodeNext()) << "nothing is decoded before the device opens";
        const int kept = audio.play(tone, true, 1.0f, 0.0f);
        const int stopped = audio.play(tone, true, 1.0f, 0.0f);
        EXPECT_GT(kept, 0);
        EXPECT_NE(kept, stopped);
        audio.stopVoice(stopped);
        audio.playMusic(music, true);
        EXPECT_TRUE(audio.isMusicPlaying());
        if (pausedBeforeOpen) audio.pauseMusic();
        EXPECT_EQ(audio.isMusicPlaying(), !pausedBeforeOpen);

        audio.open();
        ASSERT_TRUE(audio.mixerOpen());
        EXPECT_EQ(Mix_Playing(-1), 1) << "the voice stopped before the device opened stays stopped";
        EXPECT_EQ(audio.isMusicPlaying(), !pausedBeforeOpen);
        audio.stopVoice(kept);
        EXPECT_EQ(Mix_Playing(-1), 0) << "a voice started before the device opened keeps its id";
        audio.resumeMusic();
        EXPECT_TRUE(audio.isMusicPlaying());
    }
}

TEST(SdlAudioDevice, FallsBackToSilentPlaybackWhenTheOutputCannotOpen) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
    eng::SdlAudio audio(false);
    EXPECT_TRUE(audio.mixerOpen()) << "the dummy driver stands in";
    EXPECT_NE(audio.load(kFixtures + "/tone.mp3"), nullptr) << "decoding still works";
}

}  // namespace
