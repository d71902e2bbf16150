// The automation driver: runs script commands (one a line, '#' starts a comment) against a host.
// Coordinates are design units (origin bottom-left), turned into frame pixels through the view so the
// whole input path is used. Commands: wait S, frames N, down|move|up|cancel X Y [ID], tap X Y,
// drag X1 Y1 X2 Y2 [S], key back, background, foreground, shot FILE, tree FILE, settings FILE, quit.
// Durations are bounded (an hour of virtual time) and so are lines, so no script runs or reads for
// ever; a file that cannot be written whole is a script error and is not left half written.
#pragma once

#include <istream>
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

    explicit Driver(DriverHost& host) : host_(host) {}

    // One script line; on Error, error() names `source` and `lineNumber`.
    Status execute(const std::string& line, const std::string& source, int lineNumber);
    // Every line of `in` until the end, `quit` or the first error.
    Status runScript(std::istream& in, const std::string& source);
    const std::string& error() const { return error_; }

private:
    DriverHost& host_;
    std::string error_;
};

}  // namespace eng
