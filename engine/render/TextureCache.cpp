// One decoded texture per image file, shared by every sprite that shows it.
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Packages.h"

namespace eng {

std::shared_ptr<Texture> TextureCache::get(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second;
    GraphicsDevice* device = platform().graphics;
    std::string why = "no graphics device";
    std::shared_ptr<Texture> texture = device ? device->loadTexture(assetPath(file), file, why) : nullptr;
    if (!texture) {
        if (Packages::instance().onItsWay(file)) return nullptr;  // loaded when asked again
        logOnce("image:" + file, "image file " + file + " not loaded: " + why);
        return nullptr;
    }
    textures_.emplace(file, texture);
    return texture;
}

void TextureCache::removeUnused() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace eng
