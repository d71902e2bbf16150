// Number text: the library-free forms the browser build uses give the same text and values as the
// standard library's to_chars and from_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/NumberText.h"

namespace {

TEST(NumberText, PortableFormsMatchTheLibrary) {
    std::vector<double> doubles = {0,
                                   -0.0,
                                   1,
                                   -1,
                                   0.1,
                                   17.8,
                                   1.0 / 3,
                                   1e21,
                                   1e-7,
                                   123456789012345678.0,
                                   2.5e-300,
                                   1.7976931348623157e308,
                                   60 * (1.0 / 60),
                                   0.30000000000000004};
    // Multiplying by 1.0 / 60 leaves rounding errors in the last binary digits, and fifteen
    // significant digits must hide them just as the library does.
    for (int i = 1; i <= 1200; ++i) doubles.push_back(i * (1.0 / 60));  // virtual times
    for (double v : doubles) {
        char buf[40];
        auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr;
        // Texts are compared, not values, so -0.0 must keep its sign and the switch to exponent
        // form must come at the same magnitudes.
        EXPECT_EQ(eng::portable::fifteenDigits(v), std::string(buf, end)) << v;
    }
    std::vector<float> floats = {0.1f, 0.5f, 1.0f / 3, 255.0f, 1e-20f, 3.4e38f, -2.75f, 1080.0f / 1920};
    // The exponent i % 40 - 20 runs from -20 to 19, which spreads the samples over tiny and large
    // floats.
    for (int i = 0; i < 2000; ++i) floats.push_back(static_cast<float>(std::ldexp(i * 0.7234 + 0.001, i % 40 - 20)));
    for (float v : floats) {
        char buf[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // float. It adds no terminator, which strtod needs, so one is stored at the end.
        auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        *end = 0;
        // The text is read back as a double, so for 0.1f the expected result is the double 0.1,
        // not the widened float.
        EXPECT_EQ(eng::portable::shortestFloat(v), std::strtod(buf, nullptr)) << buf;
    }
}

TEST(NumberText, PortableReadingAcceptsWhatFromCharsAccepts) {
    const char* texts[] = {"0",  "-0", "12", "-3.25", "1e5", "1E-5", "2.5e+3", ".5", "-.5", "1.",    "17.8", "",
                           "+1", " 1", "1 ", "0x10",  "1e",  "1e+",  "--1",    "-",  ".",   "1.2.3", "abc",  "1-2"};
    for (const char* text : texts) {
        const std::string s(text);
        double expected = 0, got = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), expected);
        // from_chars succeeds on a valid prefix: for "1.2.3" it reads 1.2 and stops at the second
        // point. Acceptance therefore also requires that the whole text was used.
        const bool library = ec == std::errc() && ptr == s.data() + s.size();
        const bool portable = eng::portable::readDecimal(s.data(), s.data() + s.size(), got);
        EXPECT_EQ(portable, library) << '"' << text << '"';
        if (library && portable) {
            EXPECT_EQ(got, expected) << text;
        }
    }
}

}  // namespace
