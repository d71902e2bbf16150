// The installed event sink.
#include "engine/base/EventSink.h"

namespace eng {

namespace {
EventSink* installed = nullptr;
}

void setEventSink(EventSink* sink) { installed = sink; }

EventSink* eventSink() { return installed; }

// With no sink installed the event is dropped; otherwise the fields are moved on, not copied
// again.
void recordEvent(const std::string& kind, EventFields fields) {
    if (installed) installed->record(kind, std::move(fields));
}

}  // namespace eng
