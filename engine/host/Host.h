// The desktop host: opens SDL (a window, or nothing but a frame in memory headless), creates the
// engine on its platform, opens the settings store and the event log, launches the application and
// runs frames; stopping destroys the engine and, with it, the game's objects. One class for the
// `brasslo` executable and for in-process game tests.
//
//   HostOptions options;  options.dataDir = tempDir;  options.assetsDir = assets;  options.seed = 1;
//   Host host(options);
//   host.start();            // false: host.error() says why
//   nativeEntry();           // the game makes its application object
//   host.launch();           // surface attributes, then the launch handler
//   host.run("wait 2\ntap 540 960");   // automation commands; false: host.error()
//   host.tree();             // the scene stack as JSON
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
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
    bool headless = true;
    std::string eventsFile;            // empty: no event log file
    bool captureEvents = false;        // keep events in memory (EventLog::captured())
    float windowScale = 1;             // windowed: window size / frame size, shrunk further to fit the screen
    std::string systemFont;            // TrueType file behind system font names; empty: found on the system
    HostBridge* hostBridge = nullptr;  // calls into the host's own code; nullptr: the bridge that logs
    // A browser's animation frames drive the loop: it paces the presents, a script's frames are
    // stepped without being drawn (the page shows one after each slice of them, with showFrame),
    // sounds are decoded when first played or between frames (decodeNextSound), not all at launch, the
    // graphics context is made when the page says (makeContext), after the launch, and the sound device
    // opens when the page says (openSound), once its first frame is shown.
    bool pageLoop = false;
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
    // The windowed real-time loop, until the window closes; returns the exit status.
    int runWindow();
    // Ends a run whose exit status is `status`: puts the event log in place. A log that could not be
    // written whole (a write failed, which also ends the run's frames) is reported on stderr, and the
    // status is then at least 1.
    int finish(int status);
    // One pass of a windowed loop driven from outside (a browser's animation frames): `elapsed` real
    // seconds go through the fixed 1/60 s accumulator, whose remainder carries over to the next pass,
    // then the frame is drawn and shown. Events are the caller's to pump. Returns the steps taken.
    int advanceWindow(double elapsed);
    // Draws the current frame and shows it, unpaced.
    void showFrame();
    void pumpEvents();
    // With pageLoop: decodes one sound still waiting; false when none waits.
    bool decodeNextSound();
    // With pageLoop: opens the sound device, starting what the game asked of it meanwhile.
    void openSound();
    // With pageLoop: makes the graphics context, which the launch does not wait for; false, with
    // error(), when that fails. A frame shown before it shows nothing but decodes the pictures it draws.
    bool makeContext();
    bool quitRequested() const { return quit_; }

    Json tree() const;
    Json settings() const;
    const std::string& error() const { return error_; }
    const HostOptions& options() const { return options_; }

    // Draws the current frame into the frame target (shots, benchmarks).
    void renderFrame();
    FrameGraphics& graphics() { return *graphics_; }
    Engine& engine() { return *engine_; }
    Renderer& renderer() { return *renderer_; }

    // DriverHost
    bool runFrame() override;
    void touch(TouchPhase phase, int id, Vec2 framePixels) override;
    void keyBack() override;
    void enterBackground() override;
    void enterForeground() override;
    bool saveShot(const std::string& path, std::string& why) override;
    double virtualTime() const override { return static_cast<double>(frames_) / 60; }

private:
    // Takes a finished script's status: a quit ends the loop, an error is kept in error_.
    void endRun(Driver::Status status);
    bool fail(const std::string& why);
    bool openVideo();
    void shutdown();
    void step();
    void handleEvent(const SDL_Event& event);
    Vec2 windowToFrame(float x, float y) const;
    // Presents the frame, never sooner than the display shows frames: vsync, or a 1/60 s deadline.
    void presentPaced();
    // Real time through the fixed 1/60 s accumulator; returns the steps taken.
    int stepWindow(double elapsed);
    int fingerId(SDL_FingerID finger);

    HostOptions options_;
    std::string error_;
    bool started_ = false;
    bool sdlInit_ = false;
    bool background_ = false;
    bool quit_ = false;
    bool mouseDown_ = false;
    unsigned long long frames_ = 0;
    double pending_ = 0;  // real time not yet stepped (windowed)
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<FrameGraphics> graphics_;
    bool vsync_ = false;        // presents wait for the display
    int fastPresents_ = 0;      // presents in a row that came sooner than the display allows
    uint64_t lastShown_ = 0;    // performance-counter time of the last frame shown
    uint64_t nextPresent_ = 0;  // when the loop paces itself: the time of the next present
    std::unique_ptr<SdlFonts> fonts_;
    std::unique_ptr<SdlAudio> audio_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Engine> engine_;
    std::map<SDL_FingerID, int> fingers_;
    Driver driver_{*this};
    std::unique_ptr<std::istringstream> commands_;  // what beginRun() took, while it runs
};

}  // namespace eng
