// The event log: JSON lines stamped with the director's virtual time.
#include "engine/automation/EventLog.h"

#include "engine/director/Director.h"

namespace eng {

EventLog::~EventLog() { close(); }

bool EventLog::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void EventLog::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void EventLog::setCapture(bool capture) { capture_ = capture; }

void EventLog::record(const std::string& kind, EventFields fields) {
    if (!file_ && !capture_) return;
    const double t = clock_ ? clock_() : Director::hasInstance() ? Director::instance().time() : 0.0;
    fields.insert(fields.begin(), {{"t", t}, {"kind", kind}});
    Json event = Json::object(std::move(fields));
    if (file_) {
        std::string line = event.dump() + "\n";
        std::fputs(line.c_str(), file_);
        std::fflush(file_);
    }
    if (capture_) captured_.push_back(std::move(event));
}

}  // namespace eng
