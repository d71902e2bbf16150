// The engine's services for one run of a game: the platform, the event log, the settings store, the
// packages on their way, both audio players and the director. A host creates one Engine before the
// game's native entry and destroys it at the end; while it lives, Director::instance() and the other
// services' instance() reach its objects. The game's own process-wide objects (its application
// object, its controllers) are kept here too, so they go with the engine and the next one starts
// fresh (tests run many in one process). One engine lives at a time.
//
//   eng::Engine engine(platform);        // installs the platform; services start empty
//   nativeEntry();                       // the game keeps its application object in the engine
//   ...
//   // ~Engine: scenes, then the game's objects (last made first), then the services
#pragma once

#include <memory>
#include <typeindex>
#include <vector>

#include "engine/platform/Platform.h"

namespace eng {

class Director;
class EventLog;
class Settings;
class SimpleAudio;
class ClipPlayer;
class Packages;

class Engine {
public:
    explicit Engine(const Platform& platform = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine; stops the program when there is none.
    static Engine& current();

    const Platform& platform() const;
    Director& director() { return *director_; }
    Settings& settings() { return *settings_; }
    SimpleAudio& audio() { return *audio_; }
    ClipPlayer& clips() { return *clips_; }
    EventLog& events() { return *events_; }
    Packages& packages() { return *packages_; }

    // The engine's one object of type T: made by `make` (which returns a new T) on first use, the
    // same object after that, destroyed with the engine.
    template <class T, class Make>
    T* keep(Make make) {
        for (const Kept& kept : kept_)
            if (kept.type == std::type_index(typeid(T))) return static_cast<T*>(kept.object.get());
        T* object = make();
        kept_.push_back({std::type_index(typeid(T)), Owned(object, [](void* p) { delete static_cast<T*>(p); })});
        return object;
    }

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    struct Kept {
        std::type_index type;
        Owned object;
    };

    // Declared in the order they are made; destroyed the other way round, the event log last.
    std::unique_ptr<EventLog> events_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Packages> packages_;
    std::unique_ptr<SimpleAudio> audio_;
    std::unique_ptr<ClipPlayer> clips_;
    std::unique_ptr<Director> director_;
    std::vector<Kept> kept_;
};

}  // namespace eng
