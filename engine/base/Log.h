// The engine's debug log and the Android-style tagged log. Both go to stderr and the event log.
#pragma once

#include <string>

namespace eng {

void logDebug(const std::string& text);
void logTagged(const std::string& tag, const std::string& text);

// Logs `text` only the first time it is seen with this key (missing assets are reported once).
void logOnce(const std::string& key, const std::string& text);
// Every key is new again (a fresh engine).
void forgetLoggedOnce();

}  // namespace eng
