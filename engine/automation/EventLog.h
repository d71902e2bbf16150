// The event log: one JSON object a line, each with "t" (virtual seconds since launch) and "kind".
// Closed by default; the host opens it for --events and tests read it in memory. It is the sink the
// engine's modules report to.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/EventSink.h"
#include "engine/base/Json.h"
#include "engine/base/Service.h"

namespace eng {

class Engine;

// EventLog::instance(): the log of the live engine, which installs it as the event sink.
class EventLog : public EventSink, public Service<EventLog> {
public:
    ~EventLog() override;

    bool open(const std::string& path);
    void close();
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
    std::FILE* file_ = nullptr;
    std::function<double()> clock_;
    bool capture_ = false;
    std::vector<Json> captured_;
};

}  // namespace eng
