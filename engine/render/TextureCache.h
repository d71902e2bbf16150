// Decodes each image file once and shares the texture between every sprite that uses it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/platform/Texture.h"

namespace eng {

class TextureCache {
public:
    // The texture for an asset file name; nullptr (logged once) when the file is missing or bad.
    std::shared_ptr<Texture> get(const std::string& file);
    // Number of textures held.
    size_t count() const { return textures_.size(); }
    bool contains(const std::string& file) const { return textures_.count(file) != 0; }
    // Drops textures no sprite uses any more.
    void removeUnused();
    void clear() { textures_.clear(); }

private:
    std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace eng
