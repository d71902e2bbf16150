// The frame sizes a host accepts by name or as WxH: phone 1080x1920, tablet 1536x2048, tall 1080x2160,
// or 1 to kMaxFrameSide pixels a side.
#pragma once

#include <optional>
#include <string>

#include "engine/base/Types.h"

namespace eng {

constexpr int kMaxFrameSide = 8192;

std::optional<Size> parseDeviceSize(const std::string& value);

}  // namespace eng
