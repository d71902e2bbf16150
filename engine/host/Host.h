// The host: opens SDL, creates the engine on its drivers (the platform record), opens the settings
// store and the event log, launches the application and runs frames; stopping destroys the engine
// and, with it, the game's objects. This core is shared by the ways of running, one class each:
//   HeadlessHost  frames in memory on the virtual clock (tests, scripts, shots, benchmarks)
//   WindowHost    a window and its real-time loop (the desktop)
//   PageHost      a window whose passes a browser's animation frames drive (web/)
//
//   HostOptions options;  options.dataDir = tempDir;  options.assetsDir = assets;  options.seed = 1;
//   HeadlessHost host(options);
//   host.start();            // false: host.error() says why
//   nativeEntry();           // the game makes its application object
//   host.launch();           // surface attributes, then the launch handler
//   host.run("wait 2\ntap 540 960");   // automation commands; false: host.error()
//   host.tree();             // the scene stack as JSON
//
// A new way of running (an Android activity, say) is one more class beside these, and provides:
//   - prepareSdl(): its SDL hints and the subsystems to open;
//   - openVideo(): the graphics device in graphics_ (and its window, if any), false with fail();
//   - makeAudio(): the sound device, silent or not, decoding at once or when first played;
//   - runFrame(): one step of a script's frames, with whatever events and drawing it takes;
//   - loop(): what runs after the launch and any script, until the app ends;
//   - and, outside the engine, its entry: SDL's main, the game's nativeEntry(), the host bridge of
//     its platform (HostOptions::hostBridge), the asset root and a writable settings folder.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/automation/Driver.h"
#include "engine/base/Json.h"

namespace eng {

class FrameGraphics;
class SdlFonts;
class SdlAudio;
class Renderer;
class HostBridge;
class Engine;

struct HostOptions {
    Size frameSize{1080, 1920};  // pixels
    Language language = Language::English;
    std::string dataDir;    // folder of the settings store (must exist); empty: in memory
    std::string assetsDir;  // the asset tree (must exist)
    uint64_t seed = 0;
    std::string eventsFile;            // empty: no event log file
    bool captureEvents = false;        // keep events in memory (EventLog::captured())
    float windowScale = 1;             // windowed: window size / frame size, shrunk further to fit the screen
    std::string systemFont;            // TrueType file behind system font names; empty: found on the system
    HostBridge* hostBridge = nullptr;  // calls into the host's own code; nullptr: the bridge that logs
};

class Host : public DriverHost {
public:
    explicit Host(HostOptions options);
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Opens SDL and creates the engine; false with error() on failure (nothing half-open stays).
    bool start();
    // Application::instance()->initSurfaceAttributes(), then onLaunch(); false when it fails.
    bool launch();

    // Automation commands, one a line; false on a script error (error() names the line). A `quit`
    // or a closed window also ends the commands, with true.
    bool run(const std::string& commands);
    // The same a few frames at a time, for a loop that must not wait for them (a browser's):
    // beginRun() takes the commands, continueRun() runs at most `frames` frames of them and is true
    // once they have ended (error() as for run()).
    void beginRun(const std::string& commands);
    bool continueRun(long long frames);
    bool running() const { return driver_.running(); }
    // A script file, or "-" for standard input: 0, or 2 on an error (message on stderr).
    int runScript(const std::string& path);
    // After the launch and any script: the way of running's own loop until the app ends (a window's
    // until it closes; headless, nothing); the exit status.
    virtual int loop() = 0;
    // Ends a run whose exit status is `status`: puts the event log in place. A log that could not be
    // written whole (a write failed, which also ends the run's frames) is reported on stderr, and the
    // status is then at least 1.
    int finish(int status);
    bool quitRequested() const { return quit_; }
    // Decodes one sound still waiting (a window does after each frame it shows, a page between its
    // frames); false when none waits.
    bool decodeNextSound();

    Json tree() const;
    Json settings() const;
    const std::string& error() const { return error_; }
    const HostOptions& options() const { return options_; }

    // Draws the current frame into the frame target (shots, benchmarks).
    void renderFrame();
    FrameGraphics& graphics() { return *graphics_; }
    Engine& engine() { return *engine_; }
    Renderer& renderer() { return *renderer_; }

    // DriverHost (runFrame() is each way of running's own)
    void touch(TouchPhase phase, int id, Vec2 framePixels) override;
    void keyBack() override;
    void enterBackground() override;
    void enterForeground() override;
    bool saveShot(const std::string& path, std::string& why) override;
    double virtualTime() const override { return static_cast<double>(frames_) / 60; }

protected:
    // The way of running's part of start(): its SDL hints, returning the subsystems to open; the
    // graphics device (false after fail()); the sound device.
    virtual Uint32 prepareSdl() = 0;
    virtual bool openVideo() = 0;
    virtual std::unique_ptr<SdlAudio> makeAudio() const = 0;
    // Closes what openVideo() opened, after the engine and the devices are gone. A class that
    // overrides it calls shutdown() in its own destructor.
    virtual void closeVideo() {}
    // Destroys the engine and the devices, closes the video and SDL; again does nothing.
    void shutdown();
    // Tears down (so nothing half-open stays) and keeps `why` as the error; false.
    bool fail(const std::string& why);
    // A write of the event log has failed: the run's frames end there, and finish() reports it.
    bool eventLogFailed() const;
    // One 1/60 s step of the virtual clock (ticks unless in the background).
    void step();

    static constexpr double kStep = 1.0 / 60;

    HostOptions options_;
    std::string error_;
    bool started_ = false;
    bool background_ = false;
    bool quit_ = false;
    std::unique_ptr<FrameGraphics> graphics_;
    std::unique_ptr<SdlAudio> audio_;

private:
    // Takes a finished script's status: a quit ends the loop, an error is kept in error_.
    void endRun(Driver::Status status);

    bool sdlInit_ = false;
    unsigned long long frames_ = 0;
    std::unique_ptr<SdlFonts> fonts_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Engine> engine_;
    Driver driver_{*this};
    std::unique_ptr<std::istringstream> commands_;  // what beginRun() took, while it runs
};

}  // namespace eng
