// An RGBA image encoded as PNG in memory, so the caller decides how the bytes reach a file.
#pragma once

#include <string>

#include "engine/platform/GraphicsDevice.h"

namespace eng {

// The PNG file's bytes; empty when the image is empty or cannot be encoded.
std::string encodePng(const Image& image);

}  // namespace eng
