// Making and tearing down the engine's services.
#include "engine/runtime/Engine.h"

#include <cstdio>
#include <cstdlib>

#include "engine/audio/Audio.h"
#include "engine/automation/EventLog.h"
#include "engine/base/EventSink.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/platform/Packages.h"
#include "engine/storage/Settings.h"

namespace eng {

namespace {
Engine* live = nullptr;
}

Engine::Engine(const Platform& platform) {
    if (live) {
        std::fprintf(stderr, "engine: a second engine while one lives\n");
        std::abort();
    }
    live = this;
    installPlatform(platform);
    seedRandom(kDefaultSeed);
    forgetLoggedOnce();
    events_.reset(new EventLog);
    setEventSink(events_.get());
    settings_.reset(new Settings);
    packages_.reset(new Packages);
    audio_.reset(new SimpleAudio);
    clips_.reset(new ClipPlayer);
    director_.reset(new Director);
}

Engine::~Engine() {
    // The scenes first: the game's layers may still call its controllers while they go.
    director_->reset();
    while (!kept_.empty()) kept_.pop_back();
    director_.reset();
    clips_.reset();
    audio_.reset();
    packages_.reset();
    settings_.reset();
    setEventSink(nullptr);
    events_.reset();
    installPlatform(Platform{});
    live = nullptr;
}

Engine& Engine::current() {
    if (!live) {
        std::fprintf(stderr, "engine: no live engine; a host creates one first\n");
        std::abort();
    }
    return *live;
}

const Platform& Engine::platform() const { return eng::platform(); }

}  // namespace eng
