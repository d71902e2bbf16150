// Number text through the standard library where it can, and through printf and strtod otherwise.
#include "engine/base/NumberText.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {

namespace portable {

double shortestFloat(float v) {
    // As to_chars: the shorter of the fewest-digits scientific and fixed forms that read back as the
    // same float (fixed on a tie). They differ in value where fixed keeps digits scientific drops,
    // as in 45133648 against 4.513365e+07.
    char scientific[64], fixed[128];
    for (int digits = 0; digits <= 9; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits, static_cast<double>(v));
        if (std::strtof(scientific, nullptr) == v) break;
    }
    for (int decimals = 0; decimals <= 60; ++decimals) {
        std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(v));
        if (std::strtof(fixed, nullptr) == v) break;
    }
    return std::strtod(std::strlen(fixed) <= std::strlen(scientific) ? fixed : scientific, nullptr);
}

std::string fifteenDigits(double v) {
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

bool readDecimal(const char* begin, const char* end, double& out) {
    if (begin == end) return false;
    // strtod also takes spaces, "+", hexadecimal and words: from_chars takes none of those but
    // "inf" and "nan", which the callers turn away as not finite anyway.
    const char* p = begin;
    if (*p == '-') ++p;
    if (p == end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) return false;
    for (const char* q = p; q != end; ++q)
        if (!std::isdigit(static_cast<unsigned char>(*q)) && *q != '.' && *q != 'e' && *q != 'E' && *q != '-' &&
            *q != '+')
            return false;
    std::string text(begin, end);
    char* stop = nullptr;
    out = std::strtod(text.c_str(), &stop);
    return stop == text.c_str() + text.size();
}

}  // namespace portable

#if defined(__cpp_lib_to_chars)

double shortestFloat(float v) {
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    *end = 0;
    return std::strtod(buf, nullptr);
}

std::string fifteenDigits(double v) {
    char buf[40];
    auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr;
    return std::string(buf, end);
}

bool readDecimal(const char* begin, const char* end, double& out) {
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end;
}

#else

double shortestFloat(float v) { return portable::shortestFloat(v); }

std::string fifteenDigits(double v) { return portable::fifteenDigits(v); }

bool readDecimal(const char* begin, const char* end, double& out) { return portable::readDecimal(begin, end, out); }

#endif

}  // namespace eng
