// A fake platform for engine and game tests: a graphics device that records its draw calls and
// "decodes" images of sizes given up front, a font rasteriser that sizes text without drawing it,
// and an audio device that records what it is asked. FakeEngine makes an engine on them with a view
// and destroys it again when it goes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Json.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/FontRasterizer.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/Texture.h"
#include "engine/runtime/Engine.h"

namespace fakes {

class FakeTexture : public eng::Texture {
public:
    FakeTexture(int width, int height, std::string name) : Texture(width, height, std::move(name)) {}
    // Made from pixels: its visible bounds and opacity are measured as a real device does.
    explicit FakeTexture(const eng::Image& image) : Texture(image.width, image.height, "") {
        if (!image.pixels.empty()) measureAlpha(image.pixels.data() + 3, 4, image.width * 4);
    }
};

struct DrawCall {
    const eng::Texture* texture;
    eng::Blend blend;
    std::vector<eng::Vertex> vertices;
    std::vector<int> indices;
};

class FakeGraphics : public eng::GraphicsDevice {
public:
    // An image file the device can decode, by asset name.
    void addImage(const std::string& name, int width, int height);
    // How often a file was decoded.
    int decodeCount(const std::string& name) const;

    std::shared_ptr<eng::Texture> loadTexture(const std::string& path, const std::string& name,
                                              std::string& why) override;
    std::shared_ptr<eng::Texture> createTexture(const eng::Image& image) override;
    void clear(eng::Color4B color) override;
    void drawGeometry(const eng::Texture* texture, const eng::Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount) override;
    void setClip(std::optional<eng::Rect> pixels) override;
    void setBlend(eng::Blend blend) override { this->blend = blend; }
    void present() override { ++presents; }
    bool fillsClearTexels() const override { return fillsClear; }
    bool decoding() const override { return decodingNow; }

    eng::Blend blend = eng::Blend::Alpha;
    std::vector<DrawCall> calls;  // since the last clear
    std::vector<std::optional<eng::Rect>> clips;
    std::vector<std::string> loadedPaths;
    eng::Color4B clearColor{};
    int presents = 0;
    bool fillsClear = false;  // as a GPU: whole textures are drawn as their shapes
    bool decodingNow = false;  // pictures still on their way
    int made = 0;              // textures made from pixels

private:
    std::map<std::string, std::pair<int, int>> images_;
    std::map<std::string, int> decodes_;
};

// Each character is size/2 wide, each line `size` high, plus the outline width on every side; the
// image is blank.
class FakeFonts : public eng::FontRasterizer {
public:
    eng::Image render(const std::string& text, const eng::TextStyle& style, eng::TextAlign align) override;
    eng::Size measure(const std::string& text, const eng::TextStyle& style, eng::TextAlign align) override;
    std::vector<std::string> texts;  // rendered
    eng::TextStyle lastStyle;        // of the last text measured or rendered
};

class FakeSound : public eng::Sound {
public:
    explicit FakeSound(std::string path) : path(std::move(path)) {}
    std::string path;
};

// Knows the sound files added to it (by asset name); records every request as "op path".
class FakeAudio : public eng::AudioDevice {
public:
    void addSound(const std::string& name) { sounds_.push_back(name); }

    std::shared_ptr<eng::Sound> load(const std::string& path) override;
    int play(const std::shared_ptr<eng::Sound>& sound, bool loop, float volume, float pan) override;
    void stopVoice(int voice) override;
    void playMusic(const std::shared_ptr<eng::Sound>& sound, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() const override { return musicPlaying_; }

    std::vector<std::string> ops;
    float musicVolume = 1;

private:
    std::vector<std::string> sounds_;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
    int nextVoice_ = 1;
};

// An engine on the fakes, a view of `frame` pixels with the same design size, and the event log's
// in-memory capture; all of it goes with the fixture.
class FakeEngine {
public:
    explicit FakeEngine(eng::Size frame = {1080, 1920});
    ~FakeEngine();
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    // Runs `frames` ticks of 1/60 s.
    void frames(int frames);
    // Events of one kind captured so far.
    std::vector<eng::Json> events(const std::string& kind) const;

    FakeGraphics graphics;
    FakeFonts fonts;
    FakeAudio audio;
    std::unique_ptr<eng::Engine> engine;
};

}  // namespace fakes
