// Where the engine's modules report what they do (log lines, sounds, scene changes, settings, host
// calls): one installed sink, or nowhere. The automation layer provides the sink that writes the
// event log; the core only knows this interface.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/base/Json.h"

namespace eng {

using EventFields = std::vector<std::pair<std::string, Json>>;

class EventSink {
public:
    virtual ~EventSink() = default;
    // One event of `kind` with its fields, in the order given.
    virtual void record(const std::string& kind, EventFields fields) = 0;
};

// The sink events go to (nullptr: none). The sink outlives its installation.
void setEventSink(EventSink* sink);
EventSink* eventSink();
void recordEvent(const std::string& kind, EventFields fields);

}  // namespace eng
