// The services a backend provides to the core, installed by the engine object the host creates.
#pragma once

#include <string>

#include "engine/base/Types.h"

namespace eng {

class GraphicsDevice;
class FontRasterizer;
class AudioDevice;
class HostBridge;

struct Platform {
    GraphicsDevice* graphics = nullptr;
    FontRasterizer* fonts = nullptr;
    AudioDevice* audio = nullptr;
    HostBridge* hostBridge = nullptr;  // calls into the host's own code; nullptr: a bridge that logs
    Size frameSize{1080, 1920};        // the screen in pixels
    std::string assetRoot;             // folder of the asset tree
    std::string systemFontPath;        // TrueType file behind every system font name ("Arial", ...)
};

void installPlatform(const Platform& platform);
const Platform& platform();
// Full path of an asset file name ("p1/robot.png").
std::string assetPath(const std::string& name);

}  // namespace eng
