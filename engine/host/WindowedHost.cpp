// The window: opening it on the best device it offers, its events, and real time in fixed steps.
#include "engine/host/WindowedHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/backends/gles2/GlGraphics.h"
#include "engine/backends/sdl/SdlGraphics.h"
#include "engine/backends/sdl/SoftwareGraphics.h"

namespace eng {

namespace {

constexpr int kMaxStepsPerFrame = 4;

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

// Threads that decode pictures: the loop keeps a CPU of its own where there are a few.
int decodeThreads() {
    const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cpus - 1, 1, 3);
}

}  // namespace

WindowedHost::WindowedHost(HostOptions options, bool contextLater)
    : Host(std::move(options)), contextLater_(contextLater) {}

WindowedHost::~WindowedHost() { shutdown(); }

bool WindowedHost::openVideo() {
    const int w = static_cast<int>(options_.frameSize.width), h = static_cast<int>(options_.frameSize.height);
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
    auto gl = why.empty() ? std::make_unique<GlGraphics>(window_, w, h, true, contextLater_) : nullptr;
    if (gl && gl->ok()) {
        // A window decodes pictures on threads of its own (a page has none).
        if (!contextLater_) gl->decodeInBackground(decodeThreads());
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
    if (!contextLater_)
        std::fprintf(stderr, "brasslo: graphics: %s, vsync %s\n", renderer.c_str(), vsync_ ? "on" : "off");
    return true;
}

void WindowedHost::closeVideo() {
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    sdlRenderer_ = nullptr;
    window_ = nullptr;
}

int WindowedHost::stepWindow(double elapsed) {
    pending_ += elapsed;
    int steps = 0;
    for (; pending_ >= kStep && steps < kMaxStepsPerFrame; ++steps) {
        step();
        pending_ -= kStep;
    }
    if (pending_ >= kStep) pending_ = 0;  // after a stall, drop the time rather than fast-forward
    return steps;
}

void WindowedHost::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

Vec2 WindowedHost::windowToFrame(float x, float y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetWindowSizeInPixels(window_, &ow, &oh);
    SDL_Rect r = graphics_->frameRectInWindow();
    float px = x * ow / ww, py = y * oh / wh;
    return {(px - r.x) * options_.frameSize.width / std::max(1, r.w),
            (py - r.y) * options_.frameSize.height / std::max(1, r.h)};
}

int WindowedHost::fingerId(SDL_FingerID finger) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    int id = 1;  // finger 0 is the mouse
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
    fingers_[finger] = id;
    return id;
}

void WindowedHost::handleEvent(const SDL_Event& event) {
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
