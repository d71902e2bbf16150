// Debug and tagged log lines: to stderr and, as "log" events, to the event log.
#include "engine/base/Log.h"

#include <cstdio>
#include <set>

#include "engine/base/EventSink.h"

namespace eng {

void logDebug(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    recordEvent("log", {{"text", text}});
}

void logTagged(const std::string& tag, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", tag.c_str(), text.c_str());
    recordEvent("log", {{"text", text}, {"tag", tag}});
}

namespace {
std::set<std::string>& loggedKeys() {
    static std::set<std::string> seen;
    return seen;
}
}  // namespace

void logOnce(const std::string& key, const std::string& text) {
    if (loggedKeys().insert(key).second) logDebug(text);
}

void forgetLoggedOnce() { loggedKeys().clear(); }

}  // namespace eng
