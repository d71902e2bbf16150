// Frame sizes by name or as WxH.
#include "engine/host/DeviceSize.h"

#include <charconv>

namespace eng {

std::optional<Size> parseDeviceSize(const std::string& value) {
    if (value == "phone") return Size(1080, 1920);
    if (value == "tablet") return Size(1536, 2048);
    if (value == "tall") return Size(1080, 2160);
    size_t x = value.find('x');
    if (x == std::string::npos) return std::nullopt;
    int w = 0, h = 0;
    const char* begin = value.data();
    const char* end = begin + value.size();
    auto [wEnd, wErr] = std::from_chars(begin, begin + x, w);
    auto [hEnd, hErr] = std::from_chars(begin + x + 1, end, h);
    if (wErr != std::errc() || hErr != std::errc() || wEnd != begin + x || hEnd != end || x == 0 ||
        x + 1 == value.size() || w <= 0 || h <= 0 || w > kMaxFrameSide || h > kMaxFrameSide)
        return std::nullopt;
    return Size(static_cast<float>(w), static_cast<float>(h));
}

}  // namespace eng
