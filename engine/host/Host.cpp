// The host's set-up, frame loop (headless virtual clock or windowed fixed-step accumulator), input
// mapping and tear-down.
#include "engine/host/Host.h"

#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/automation/Dump.h"
#include "engine/automation/EventLog.h"
#include "engine/backends/gles2/GlGraphics.h"
#include "engine/backends/sdl/SdlAudio.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "engine/backends/sdl/SdlGraphics.h"
#include "engine/backends/sdl/SoftwareGraphics.h"
#include "engine/base/Printable.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"

namespace eng {

namespace {

constexpr double kStep = 1.0 / 60;
constexpr int kMaxStepsPerFrame = 4;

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

// Mesa's software OpenGL starts a rasteriser thread per CPU. For a frame the size of a window that is
// more than a 60 Hz frame needs, and waking them all for each frame costs CPU: measured at 540 x 960
// on 15 CPUs, the busiest scene takes a fifth less with 4 threads and still draws every frame. One
// thread per kPixelsPerThread of window, at least 2. Set before the window picks its driver; a value
// already set is kept, and other drivers never read it.
void fitSoftwareRasterThreads(int windowPixels) {
    constexpr int kPixelsPerThread = 130000;
    const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = std::clamp((windowPixels + kPixelsPerThread - 1) / kPixelsPerThread, 2, std::max(2, cpus));
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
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
    if (options_.headless) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(options_.headless ? 0 : SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("SDL: ") + SDL_GetError());
    sdlInit_ = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (!openVideo()) return false;
    fonts_ = std::make_unique<SdlFonts>();
    audio_ = std::make_unique<SdlAudio>(options_.headless, options_.pageLoop, options_.pageLoop);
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

bool Host::openVideo() {
    const int w = static_cast<int>(options_.frameSize.width), h = static_cast<int>(options_.frameSize.height);
    if (options_.headless) {
        graphics_ = std::make_unique<SoftwareGraphics>(w, h);
        return true;
    }
    double scale = options_.windowScale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::min({scale, 0.95 * usable.w / w, 0.95 * usable.h / h});
    const int ww = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int wh = std::max(1, static_cast<int>(std::lround(h * scale)));
    const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    fitSoftwareRasterThreads(ww * wh);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    window_ =
        SDL_CreateWindow("Brasslo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags | SDL_WINDOW_OPENGL);
    std::string why;
    if (!window_) {
        why = SDL_GetError();
        window_ = SDL_CreateWindow("Brasslo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags);
    }
    if (!window_) return fail(std::string("window: ") + SDL_GetError());
    std::string renderer;
    // A page makes its context after the launch (makeContext): until the browser's graphics are ready,
    // asking for one holds the page up.
    auto gl = why.empty() ? std::make_unique<GlGraphics>(window_, w, h, true, options_.pageLoop) : nullptr;
    if (gl && gl->ok()) {
        vsync_ = gl->vsync();
        renderer = "OpenGL ES 2 (" + gl->rendererName() + ")";
        graphics_ = std::move(gl);
    } else {
        // No OpenGL ES 2: SDL's renderer if there is a hardware one, else our own software frames.
        if (gl) why = gl->error();
        gl.reset();
        sdlRenderer_ = SDL_CreateRenderer(
            window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        SDL_RendererInfo info{};
        if (sdlRenderer_ && SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
            auto hardware = std::make_unique<SdlGraphics>(sdlRenderer_, w, h, true);
            if (!hardware->ok()) return fail(std::string("graphics: ") + SDL_GetError());
            vsync_ = info.flags & SDL_RENDERER_PRESENTVSYNC;
            renderer = std::string("SDL ") + info.name;
            graphics_ = std::move(hardware);
        } else {
            renderer = "software";
            graphics_ = std::make_unique<SoftwareGraphics>(w, h, window_);
        }
        renderer += " (no OpenGL ES 2: " + why + ")";
    }
    // Once, at start, for whoever runs the window; not part of the event log.
    if (!options_.pageLoop)
        std::fprintf(stderr, "brasslo: graphics: %s, vsync %s\n", renderer.c_str(), vsync_ ? "on" : "off");
    return true;
}

bool Host::makeContext() {
    auto* gl = dynamic_cast<GlGraphics*>(graphics_.get());
    if (!gl) return true;
    if (!gl->makeContext()) {
        error_ = "graphics: " + gl->error();
        return false;
    }
    vsync_ = gl->vsync();
    std::fprintf(stderr, "brasslo: graphics: OpenGL ES 2 (%s), vsync %s\n", gl->rendererName().c_str(),
                 vsync_ ? "on" : "off");
    return true;
}

void Host::shutdown() {
    engine_.reset();
    renderer_.reset();
    graphics_.reset();
    fonts_.reset();
    audio_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    sdlRenderer_ = nullptr;
    window_ = nullptr;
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

int Host::finish(int status) {
    if (!started_) return status;
    EventLog& events = engine_->events();
    if (events.close()) return status;
    std::fprintf(stderr, "brasslo: cannot write the event log \"%s\": %s\n", printable(options_.eventsFile).c_str(),
                 events.error().c_str());
    return status != 0 ? status : 1;
}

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

bool Host::runFrame() {
    if (engine_->events().failed()) return false;  // the run ends; finish() reports it
    if (options_.headless) {
        step();
        return true;
    }
    pumpEvents();
    if (quit_) return false;
    step();
    if (options_.pageLoop) return true;  // the page shows a script's frames a slice at a time (showFrame)
    renderFrame();
    presentPaced();
    return true;
}

void Host::showFrame() {
    renderFrame();
    graphics_->present();  // the browser paces the passes
}

bool Host::decodeNextSound() { return audio_ && audio_->decodeNext(); }

void Host::openSound() {
    if (audio_) audio_->open();
}

void Host::presentPaced() {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = static_cast<Uint64>(kStep * static_cast<double>(frequency));
    graphics_->present();
    const Uint64 now = SDL_GetPerformanceCounter();
    if (vsync_ && graphics_->lastPresentShown()) {
        // A display that grants vsync but lets presents through sooner (a virtual screen) is paced here.
        fastPresents_ = now - lastShown_ < period / 2 ? fastPresents_ + 1 : 0;
        lastShown_ = now;
        nextPresent_ = now + period;
        if (fastPresents_ < 30) return;
        vsync_ = false;
        std::fprintf(stderr, "brasslo: graphics: presents are not held to the display; paced at 60 Hz\n");
        return;
    }
    // Paced here (no vsync, or an unchanged frame that was not presented): on to the next 1/60 s.
    if (nextPresent_ <= now) {
        nextPresent_ = now + period;  // late (a stall, the first frame): count from here
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(nextPresent_ - now) / frequency));
    nextPresent_ += period;
}

int Host::runWindow() {
    if (options_.headless || !started_) return 0;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    while (!quit_ && !engine_->events().failed()) {
        pumpEvents();
        Uint64 now = SDL_GetPerformanceCounter();
        const double elapsed = static_cast<double>(now - last) / frequency;
        last = now;
        if (background_) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        stepWindow(elapsed);
        renderFrame();
        presentPaced();
    }
    return 0;
}

int Host::advanceWindow(double elapsed) {
    if (background_) {
        pending_ = 0;
        return 0;
    }
    const int steps = stepWindow(elapsed);
    showFrame();
    return steps;
}

int Host::stepWindow(double elapsed) {
    pending_ += elapsed;
    int steps = 0;
    for (; pending_ >= kStep && steps < kMaxStepsPerFrame; ++steps) {
        step();
        pending_ -= kStep;
    }
    if (pending_ >= kStep) pending_ = 0;  // after a stall, drop the time rather than fast-forward
    return steps;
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

void Host::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

Vec2 Host::windowToFrame(float x, float y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetWindowSizeInPixels(window_, &ow, &oh);
    SDL_Rect r = graphics_->frameRectInWindow();
    float px = x * ow / ww, py = y * oh / wh;
    return {(px - r.x) * options_.frameSize.width / std::max(1, r.w),
            (py - r.y) * options_.frameSize.height / std::max(1, r.h)};
}

int Host::fingerId(SDL_FingerID finger) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    int id = 1;  // finger 0 is the mouse
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
    fingers_[finger] = id;
    return id;
}

void Host::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = event.type == SDL_MOUSEBUTTONDOWN;
            touch(mouseDown_ ? TouchPhase::Began : TouchPhase::Ended, 0,
                  windowToFrame(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            touch(TouchPhase::Moved, 0,
                  windowToFrame(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window_, &ww, &wh);
            Vec2 at = windowToFrame(event.tfinger.x * ww, event.tfinger.y * wh);
            int id = fingerId(event.tfinger.fingerId);
            TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
            touch(phase, id, at);
            if (event.type == SDL_FINGERUP) fingers_.erase(event.tfinger.fingerId);
            break;
        }
        case SDL_KEYUP:
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) keyBack();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) enterBackground();
            if (event.window.event == SDL_WINDOWEVENT_RESTORED) enterForeground();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                graphics_->invalidate();
            break;
        default: break;
    }
}

}  // namespace eng
