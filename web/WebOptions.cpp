// Query options and the frame of a browser viewport.
#include "web/WebOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/host/DeviceSize.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: '+' is a space, %XX a byte (a broken escape stays as it is).
std::string decode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

WebOptions parseQuery(std::string_view query) {
    WebOptions options;
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        const std::string key = decode(pair.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
        auto bad = [&](const char* wants, const char* instead) {
            options.problems.push_back(key + " wants " + wants + ", not \"" + value + "\"; using " + instead);
        };
        if (key == "lang") {
            if (value == "ko" || value == "en")
                options.language = value == "ko" ? eng::Language::Korean : eng::Language::English;
            else bad("ko or en", "the browser's language");
        } else if (key == "device") {
            options.device = eng::parseDeviceSize(value);
            if (!options.device) bad("phone, tablet, tall or WxH (1 to 8192 pixels a side)", "the page's own shape");
        } else if (key == "seed") {
            uint64_t n = 0;
            auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (!value.empty() && err == std::errc() && end == value.data() + value.size()) options.seed = n;
            else bad("a non-negative integer", "a seed from the clock");
        } else if (key == "events") {
            if (value == "1" || value == "0") options.events = value == "1";
            else bad("1 or 0", "no event log");
        } else {
            options.problems.push_back("unknown option \"" + key + "\" ignored");
        }
    }
    return options;
}

eng::Size chooseFrame(const std::optional<eng::Size>& device, double cssWidth, double cssHeight, double pixelRatio) {
    if (device) return *device;
    if (!(pixelRatio > 0)) pixelRatio = 1;
    auto side = [](double pixels) {
        return static_cast<float>(std::clamp(std::lround(pixels), 1L, static_cast<long>(eng::kMaxFrameSide)));
    };
    if (!(cssWidth > 0) || !(cssHeight > 0)) return {1080, 1920};
    if (cssHeight >= cssWidth) {
        const double fit = std::min(1.0, eng::kMaxFrameSide / (cssHeight * pixelRatio));  // keep the shape
        return {side(cssWidth * pixelRatio * fit), side(cssHeight * pixelRatio * fit)};
    }
    const double height = std::min(cssHeight * pixelRatio, static_cast<double>(eng::kMaxFrameSide));
    return {side(height * 9 / 16), side(height)};
}

eng::Language languageFromTag(std::string_view tag) {
    auto starts = [&](std::string_view prefix) {
        return tag.size() >= prefix.size() && tag.substr(0, prefix.size()) == prefix &&
               (tag.size() == prefix.size() || tag[prefix.size()] == '-' || tag[prefix.size()] == '_');
    };
    if (starts("ko")) return eng::Language::Korean;
    if (starts("en") || tag.empty()) return eng::Language::English;
    return eng::Language::Other;
}
