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

void logOnce(const std::string& key, const std::string& text) {
    static std::set<std::string> seen;
    if (seen.insert(key).second) logDebug(text);
}

}  // namespace eng
