// The asset source of the SDL backend.
#include "engine/backends/sdl/AssetStream.h"

#include <sys/stat.h>

namespace eng {

namespace {

AssetOpener& opener() {
    static AssetOpener installed;
    return installed;
}

}  // namespace

SDL_RWops* openAsset(const std::string& path) {
    if (opener()) return opener()(path);
    // A name that is there but not a regular file (a pipe, a device, a folder) is refused before it
    // can block; a name the file system does not know may still be an APK's asset, which SDL opens.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
    return SDL_RWFromFile(path.c_str(), "rb");
}

void setAssetOpener(AssetOpener replacement) { opener() = std::move(replacement); }

}  // namespace eng
