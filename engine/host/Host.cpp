// The host's core: set-up and tear-down of SDL, the drivers and the engine, scripts, and the input
// every way of running delivers the same.
#include "engine/host/Host.h"

#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "engine/automation/Dump.h"
#include "engine/automation/EventLog.h"
#include "engine/backends/sdl/FrameGraphics.h"
#include "engine/backends/sdl/SdlAudio.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "engine/base/Printable.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"

namespace eng {

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string findSystemFont(const std::string& assetsDir) {
    const std::string candidates[] = {
        "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
        "/usr/share/fonts/truetype/nanum/NanumSquareRoundR.ttf",
        assetsDir + "/fonts/BMJUA_ttf.ttf",
    };
    for (const std::string& path : candidates)
        if (::access(path.c_str(), R_OK) == 0) return path;
    return candidates[0];
}

}  // namespace

Host::Host(HostOptions options) : options_(std::move(options)) {}

Host::~Host() { shutdown(); }

bool Host::fail(const std::string& why) {
    shutdown();
    error_ = why;
    return false;
}

bool Host::start() {
    if (started_) return fail("the host is already started");
    const int w = static_cast<int>(options_.frameSize.width), h = static_cast<int>(options_.frameSize.height);
    if (w <= 0 || h <= 0) return fail("the frame size must be positive");
    if (!isDirectory(options_.assetsDir))
        return fail("the assets folder \"" + options_.assetsDir + "\" is not a folder");

#if defined(__GLIBC__)
    // Decoded pictures and sounds are large and short-lived: a fixed threshold keeps them in their own
    // mappings, returned whole when freed, instead of letting them grow the heap for good (the
    // allocator's default raises the threshold after the first such block is freed).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(prepareSdl()) != 0)
        return fail(std::string("SDL: ") + SDL_GetError());
    sdlInit_ = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (!openVideo()) return false;
    fonts_ = std::make_unique<SdlFonts>();
    // Sounds are found at launch and decoded when first played or, in a window, one after each frame
    // shown: the first frame waits for none of them.
    audio_ = makeAudio();
    renderer_ = std::make_unique<Renderer>(*graphics_);

    Platform services;
    services.graphics = graphics_.get();
    services.fonts = fonts_.get();
    services.audio = audio_.get();
    services.hostBridge = options_.hostBridge;
    services.frameSize = options_.frameSize;
    services.assetRoot = options_.assetsDir;
    services.systemFontPath = options_.systemFont.empty() ? findSystemFont(options_.assetsDir) : options_.systemFont;
    engine_ = std::make_unique<Engine>(services);
    seedRandom(options_.seed);

    EventLog& events = engine_->events();
    events.setCapture(options_.captureEvents);
    events.setClock([this] { return virtualTime(); });
    if (!options_.eventsFile.empty() && !events.open(options_.eventsFile))
        return fail("cannot write the event log \"" + options_.eventsFile + "\": " + events.error());
    if (options_.dataDir.empty()) engine_->settings().openInMemory();
    else if (!engine_->settings().open(options_.dataDir))
        return fail("the data folder \"" + options_.dataDir + "\" cannot be used");
    started_ = true;
    return true;
}

void Host::shutdown() {
    engine_.reset();
    renderer_.reset();
    graphics_.reset();
    fonts_.reset();
    audio_.reset();
    closeVideo();
    if (sdlInit_) {
        IMG_Quit();
        SDL_Quit();
    }
    sdlInit_ = false;
    started_ = false;
}

bool Host::launch() {
    Application* app = Application::instance();
    if (!started_ || !app) {
        error_ = started_ ? "there is no application object" : "the host is not started";
        return false;
    }
    app->setCurrentLanguage(options_.language);
    app->initSurfaceAttributes();
    if (!app->onLaunch()) {
        error_ = "the application did not launch";
        return false;
    }
    return true;
}

bool Host::run(const std::string& commands) {
    std::istringstream in(commands);
    endRun(driver_.runScript(in, "<commands>"));
    return error_.empty();
}

void Host::beginRun(const std::string& commands) {
    commands_ = std::make_unique<std::istringstream>(commands);
    driver_.begin(*commands_, "<commands>");
}

bool Host::continueRun(long long frames) {
    std::optional<Driver::Status> status = driver_.advance(frames);
    if (!status) return false;
    endRun(*status);
    commands_.reset();
    return true;
}

void Host::endRun(Driver::Status status) {
    if (status == Driver::Status::Quit) quit_ = true;
    error_ = status == Driver::Status::Error ? driver_.error() : "";
}

int Host::runScript(const std::string& path) {
    std::ifstream file;
    if (path != "-") {
        file.open(path);
        if (!file) {
            std::fprintf(stderr, "brasslo: cannot read the script \"%s\"\n", path.c_str());
            return 2;
        }
    }
    endRun(driver_.runScript(path == "-" ? std::cin : file, path == "-" ? "<stdin>" : path));
    if (error_.empty()) return 0;
    std::fprintf(stderr, "brasslo: %s\n", error_.c_str());
    return 2;
}

bool Host::eventLogFailed() const { return engine_ && engine_->events().failed(); }

int Host::finish(int status) {
    if (!started_) return status;
    EventLog& events = engine_->events();
    if (events.close()) return status;
    std::fprintf(stderr, "brasslo: cannot write the event log \"%s\": %s\n", printable(options_.eventsFile).c_str(),
                 events.error().c_str());
    return status != 0 ? status : 1;
}

bool Host::decodeNextSound() { return audio_ && audio_->decodeNext(); }

Json Host::tree() const { return dumpTree(virtualTime()); }

Json Host::settings() const { return dumpSettings(); }

void Host::step() {
    ++frames_;
    if (!background_) Director::instance().tick(kStep);
}

void Host::renderFrame() {
    renderer_->setOutput(graphics_->frameToOutput());
    Director::instance().render(*renderer_);
}

// Input that arrives while the app is in the background is dropped, as a device delivers none then.
void Host::touch(TouchPhase phase, int id, Vec2 framePixels) {
    if (!background_) Director::instance().handleTouch(phase, id, framePixels);
}

void Host::keyBack() {
    if (!background_) Director::instance().handleKeyReleased(KeyCode::Back);
}

void Host::enterBackground() {
    if (background_) return;
    background_ = true;
    Director::instance().touches().cancelAll();
    if (Application* app = Application::instance()) app->onEnterBackground();
}

void Host::enterForeground() {
    if (!background_) return;
    background_ = false;
    if (Application* app = Application::instance()) app->onEnterForeground();
}

bool Host::saveShot(const std::string& path, std::string& why) {
    renderFrame();
    return graphics_->saveFramePng(path, why);
}

}  // namespace eng
