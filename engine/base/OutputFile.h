// Writing an output file (a shot, a tree dump) so that a failure is reported and leaves nothing half
// written: every write and the final sync are checked, and a regular file that could not be written
// whole is removed. Special files (a terminal, /dev/null) are written to and never removed.
#pragma once

#include <string>

namespace eng {

// Replaces `path` with `bytes`; false with `why` (the system's message) when any step failed.
bool writeOutputFile(const std::string& path, const std::string& bytes, std::string& why);

}  // namespace eng
