// The automation driver: runs script commands (one a line, '#' starts a comment) against a host.
// Coordinates are design units (origin bottom-left), turned into frame pixels through the view so the
// whole input path is used. Commands: wait S, frames N, down|move|up|cancel X Y [ID], tap X Y,
// drag X1 Y1 X2 Y2 [S], key back, background, foreground, shot FILE, tree FILE, settings FILE, quit.
// Durations are bounded (an hour of virtual time) and so are lines, so no script runs or reads for
// ever; a file that cannot be written whole is a script error and is not left half written. Errors
// show the line's control bytes escaped.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/Types.h"
#include "engine/events/TouchDispatcher.h"

namespace eng {

// What the driver asks of whatever runs the engine (the desktop host, in a window or headless).
class DriverHost {
public:
    virtual ~DriverHost() = default;
    // Runs one frame of 1/60 s; false when the host is closing (window closed).
    virtual bool runFrame() = 0;
    virtual void touch(TouchPhase phase, int id, Vec2 framePixels) = 0;
    virtual void keyBack() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    // The current frame as a PNG file at the frame size; false with `why` when it was not written whole.
    virtual bool saveShot(const std::string& path, std::string& why) = 0;
    // Virtual seconds since launch.
    virtual double virtualTime() const = 0;
};

class Driver {
public:
    enum class Status { Ok, Quit, Error };
    // The longest `wait` or `drag`, in seconds of virtual time, and the longest script line.
    static constexpr double kMaxSeconds = 3600;
    static constexpr size_t kMaxLineLength = 4096;

    explicit Driver(DriverHost& host);
    ~Driver();

    // Every line of `in` until the end, `quit` or the first error; on Error, error() names the
    // source and line.
    Status runScript(std::istream& in, const std::string& source);
    // The same a few frames at a time, for a host whose loop must not wait for a whole script (a
    // browser's): begin() takes the script (`in` must outlive the run), advance() runs it on for at
    // most `frames` frames and gives its status once it has ended. The frames and touches are the
    // same as runScript's.
    void begin(std::istream& in, const std::string& source);
    std::optional<Status> advance(long long frames);
    bool running() const { return run_ != nullptr; }
    const std::string& error() const { return error_; }

private:
    struct Run;
    Status finish(Status status);

    DriverHost& host_;
    std::string error_;
    std::unique_ptr<Run> run_;  // the script being run
};

}  // namespace eng
