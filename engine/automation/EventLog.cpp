// The event log: JSON lines stamped with the director's virtual time.
#include "engine/automation/EventLog.h"

#include "engine/director/Director.h"

namespace eng {

EventLog::~EventLog() = default;  // a log never closed is abandoned with its output

bool EventLog::open(const std::string& path) {
    file_.abandon();
    error_.clear();
    if (file_.begin(path)) return true;
    error_ = file_.error();
    return false;
}

bool EventLog::close() {
    if (!file_.isOpen()) return !failed();
    if (!file_.commit()) error_ = file_.error();
    return !failed();
}

void EventLog::setCapture(bool capture) { capture_ = capture; }

void EventLog::record(const std::string& kind, EventFields fields) {
    if (!file_.isOpen() && !capture_) return;
    const double t = clock_ ? clock_() : Director::hasInstance() ? Director::instance().time() : 0.0;
    fields.insert(fields.begin(), {{"t", t}, {"kind", kind}});
    Json event = Json::object(std::move(fields));
    if (file_.isOpen()) {
        const std::string line = event.dump() + "\n";
        if (!file_.append(line.data(), line.size())) error_ = file_.error();
    }
    if (capture_) captured_.push_back(std::move(event));
}

}  // namespace eng
