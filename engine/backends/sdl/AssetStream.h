// Every asset the SDL backend reads (pictures, sounds, fonts) comes through here as an SDL_RWops,
// never from a folder looked at with stat or access: an APK's assets or a packed file system are not
// folders. By default a path opens as a file through SDL (never a special file, which could block a
// read), which on Android also finds the APK's assets; a host or a test may install another source
// (memory, an archive).
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

namespace eng {

// Returns a new stream the caller closes, or nullptr when there is no such asset.
using AssetOpener = std::function<SDL_RWops*(const std::string& path)>;

SDL_RWops* openAsset(const std::string& path);
// nullptr restores the files.
void setAssetOpener(AssetOpener opener);

}  // namespace eng
