// The fake platform's devices and the engine fixture that installs them.
#include "tests/engine/fakes/FakePlatform.h"

#include <algorithm>

#include "engine/automation/EventLog.h"
#include "engine/director/Director.h"
#include "engine/platform/Platform.h"

namespace fakes {

// ---- graphics ----

void FakeGraphics::addImage(const std::string& name, int width, int height) { images_[name] = {width, height}; }

int FakeGraphics::decodeCount(const std::string& name) const {
    auto it = decodes_.find(name);
    return it == decodes_.end() ? 0 : it->second;
}

std::shared_ptr<eng::Texture> FakeGraphics::loadTexture(const std::string& path, const std::string& name,
                                                        std::string& why) {
    loadedPaths.push_back(path);
    auto it = images_.find(name);
    if (it == images_.end()) {
        why = "no such file";
        return nullptr;
    }
    ++decodes_[name];
    return std::make_shared<FakeTexture>(it->second.first, it->second.second, name);
}

std::shared_ptr<eng::Texture> FakeGraphics::createTexture(const eng::Image& image) {
    ++made;
    return std::make_shared<FakeTexture>(image);
}

void FakeGraphics::clear(eng::Color4B color) {
    clearColor = color;
    calls.clear();
    clips.clear();
}

void FakeGraphics::drawGeometry(const eng::Texture* texture, const eng::Vertex* vertices, int vertexCount,
                                const int* indices, int indexCount) {
    calls.push_back({texture, blend, std::vector<eng::Vertex>(vertices, vertices + vertexCount),
                     std::vector<int>(indices, indices + indexCount)});
}

void FakeGraphics::setClip(std::optional<eng::Rect> pixels) { clips.push_back(pixels); }

// ---- fonts ----

eng::Size FakeFonts::measure(const std::string& text, const eng::TextStyle& style, eng::TextAlign) {
    lastStyle = style;
    if (text.empty()) return {};
    size_t widest = 0, lines = 1, current = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            widest = std::max(widest, ++current);
        }
    }
    return {float(static_cast<int>(widest * style.size / 2) + 2 * style.outlineWidth),
            float(static_cast<int>(lines * style.size) + 2 * style.outlineWidth)};
}

eng::Image FakeFonts::render(const std::string& text, const eng::TextStyle& style, eng::TextAlign align) {
    texts.push_back(text);
    const eng::Size size = measure(text, style, align);
    if (size.width <= 0) return {};
    eng::Image image;
    image.width = static_cast<int>(size.width);
    image.height = static_cast<int>(size.height);
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 255);  // all ink
    return image;
}

// ---- audio ----

std::shared_ptr<eng::Sound> FakeAudio::load(const std::string& path) {
    ops.push_back("load " + path);
    for (const std::string& name : sounds_)
        if (path == eng::assetPath(name)) return std::make_shared<FakeSound>(path);
    return nullptr;
}

int FakeAudio::play(const std::shared_ptr<eng::Sound>& sound, bool, float, float) {
    if (!sound) return -1;
    ops.push_back("play " + static_cast<FakeSound&>(*sound).path);
    return nextVoice_++;
}

void FakeAudio::stopVoice(int voice) { ops.push_back("stopVoice " + std::to_string(voice)); }

void FakeAudio::playMusic(const std::shared_ptr<eng::Sound>& sound, bool loop) {
    if (!sound) return;
    ops.push_back(std::string(loop ? "loopMusic " : "music ") + static_cast<FakeSound&>(*sound).path);
    musicPlaying_ = true;
    musicPaused_ = false;
}

void FakeAudio::stopMusic() {
    ops.push_back("stopMusic");
    musicPlaying_ = musicPaused_ = false;
}

void FakeAudio::pauseMusic() {
    ops.push_back("pauseMusic");
    if (musicPlaying_) musicPaused_ = true, musicPlaying_ = false;
}

void FakeAudio::resumeMusic() {
    ops.push_back("resumeMusic");
    if (musicPaused_) musicPaused_ = false, musicPlaying_ = true;
}

void FakeAudio::setMusicVolume(float volume) {
    ops.push_back("musicVolume");
    musicVolume = volume;
}

// ---- engine fixture ----

FakeEngine::FakeEngine(eng::Size frame) {
    eng::Platform p;
    p.graphics = &graphics;
    p.fonts = &fonts;
    p.audio = &audio;
    p.frameSize = frame;
    p.assetRoot = "/assets";
    p.systemFontPath = "/fonts/system.ttf";
    engine = std::make_unique<eng::Engine>(p);
    engine->director().setView(new eng::View("test", frame));
    engine->events().setCapture(true);
}

FakeEngine::~FakeEngine() { engine.reset(); }

void FakeEngine::frames(int count) {
    for (int i = 0; i < count; ++i) eng::Director::instance().tick(1.0 / 60);
}

std::vector<eng::Json> FakeEngine::events(const std::string& kind) const {
    std::vector<eng::Json> out;
    for (const eng::Json& e : eng::EventLog::instance().captured())
        if (e["kind"].asString() == kind) out.push_back(e);
    return out;
}

}  // namespace fakes
