// Text from outside (a script line, a path) made safe to print in a message: control bytes, a NUL
// among them, are shown as \xHH escapes instead of reaching the terminal raw or cutting the line.
#pragma once

#include <string>

namespace eng {

std::string printable(const std::string& text);

}  // namespace eng
