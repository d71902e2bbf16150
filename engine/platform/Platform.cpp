// The installed backend services and asset paths.
#include "engine/platform/Platform.h"

namespace eng {
namespace {
Platform& installed() {
    static Platform p;
    return p;
}
}  // namespace

void installPlatform(const Platform& platform) { installed() = platform; }

const Platform& platform() { return installed(); }

std::string assetPath(const std::string& name) {
    const std::string& root = installed().assetRoot;
    if (root.empty() || name.empty() || name[0] == '/') return name;
    return root.back() == '/' ? root + name : root + "/" + name;
}

}  // namespace eng
