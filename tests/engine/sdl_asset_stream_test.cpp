// Assets from something that is not a folder: with a memory-backed source installed, the SDL
// backend loads a picture, a sound and a font by names that exist nowhere on disk.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/backends/sdl/AssetStream.h"
#include "engine/backends/sdl/SdlAudio.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "engine/backends/sdl/SoftwareGraphics.h"
#include "engine/platform/Texture.h"
#include "engine/scene/Label.h"

namespace fs = std::filesystem;

namespace {

std::vector<char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 3 x 2 picture, encoded as PNG in memory.
std::vector<char> smallPng() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 20, 255));
    std::vector<char> buffer(4096);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    IMG_SavePNG_RW(surface, out, 0);
    buffer.resize(static_cast<size_t>(SDL_RWtell(out)));
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
    return buffer;
}

class MemoryAssets : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path fixtures = fs::path(__FILE__).parent_path() / "fixtures";
        files["packed/picture.png"] = smallPng();
        files["packed/tone.mp3"] = bytesOf(fixtures / "tone.mp3");
        files["packed/font.ttf"] = bytesOf("/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
        for (const auto& [name, bytes] : files) ASSERT_GT(bytes.size(), 8u) << name;
        eng::setAssetOpener([this](const std::string& path) -> SDL_RWops* {
            ++opened;
            auto it = files.find(path);
            return it == files.end() ? nullptr
                                     : SDL_RWFromConstMem(it->second.data(), static_cast<int>(it->second.size()));
        });
    }
    void TearDown() override { eng::setAssetOpener(nullptr); }
    std::map<std::string, std::vector<char>> files;
    int opened = 0;
};

TEST_F(MemoryAssets, PictureSoundAndFontLoadFromTheInstalledSource) {
    ASSERT_FALSE(fs::exists("packed"));
    eng::SoftwareGraphics graphics(8, 8);
    std::string why;
    auto texture = graphics.loadTexture("packed/picture.png", "picture.png", why);
    ASSERT_NE(texture, nullptr) << why;
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(graphics.loadTexture("packed/missing.png", "missing.png", why), nullptr);

    eng::SdlAudio audio(true);
    ASSERT_TRUE(audio.mixerOpen());
    EXPECT_NE(audio.load("packed/tone.mp3"), nullptr);
    EXPECT_EQ(audio.load("packed/missing.mp3"), nullptr);

    eng::SdlFonts fonts;
    eng::TextStyle style;
    style.fontPath = "packed/font.ttf";
    style.size = 24;
    eng::Image text = fonts.render("가A", style, eng::TextAlign::Left);
    EXPECT_GT(text.width, 10);
    EXPECT_GT(text.height, 10);
    EXPECT_EQ(opened, 5) << "every load asked the source";
}

}  // namespace
