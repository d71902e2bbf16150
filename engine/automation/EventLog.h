// The event log: one JSON object a line, each with "t" (virtual seconds since launch) and "kind".
// Closed by default; the host opens it for --events and tests read it in memory. It is the sink the
// engine's modules report to. The file is an output like any other (engine/base/OutputFile.h): it
// takes the place of an older log when the log is closed, and a failed write is kept for the host to
// report, the older log staying as it was.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/EventSink.h"
#include "engine/base/Json.h"
#include "engine/base/OutputFile.h"
#include "engine/base/Service.h"

namespace eng {

class Engine;

// EventLog::instance(): the log of the live engine, which installs it as the event sink.
class EventLog : public EventSink, public Service<EventLog> {
public:
    ~EventLog() override;

    // False with error() when the log cannot be started (a special file, a folder that cannot be
    // written).
    bool open(const std::string& path);
    // Puts the log in place (a log never closed goes with the engine, leaving any older one as it
    // was); false with error() when it, or any write before it, failed.
    bool close();
    // A write has failed: the log is abandoned, and error() says why.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Keeps the events in memory too (tests).
    void setCapture(bool capture);
    const std::vector<Json>& captured() const { return captured_; }
    void clearCaptured() { captured_.clear(); }

    // Where "t" comes from: the host's virtual clock (it runs on in the background, when the director
    // does not); unset, the director's time.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

    // Adds "t" and "kind" in front of `fields`.
    void record(const std::string& kind, EventFields fields) override;

private:
    friend class Engine;
    EventLog() = default;
    OutputFile file_;
    std::string error_;
    std::function<double()> clock_;
    bool capture_ = false;
    std::vector<Json> captured_;
};

}  // namespace eng
