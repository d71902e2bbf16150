// Number text that reads and prints the same on every standard library: floating-point to_chars and
// from_chars where the library has them, printf/strtod forms that give the same text where it does not
// (older libc++, as in the browser build's toolchain).
#pragma once

#include <string>

namespace eng {

// The shortest decimal text that reads back as `v`, as a double ("0.1" for 0.1f).
double shortestFloat(float v);
// `v` with up to fifteen significant digits, as printf's %.15g.
std::string fifteenDigits(double v);
// The whole of [begin, end) as a decimal number in from_chars' syntax (no sign "+", no spaces, no
// hexadecimal); false when it is anything else.
bool readDecimal(const char* begin, const char* end, double& out);

// The library-free forms, always compiled, so tests can hold them against the library's.
namespace portable {
double shortestFloat(float v);
std::string fifteenDigits(double v);
bool readDecimal(const char* begin, const char* end, double& out);
}  // namespace portable

}  // namespace eng
