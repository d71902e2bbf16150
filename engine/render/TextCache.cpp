// One texture per text and style, the unused ones kept within a budget.
#include "engine/render/TextCache.h"

#include <vector>

#include "engine/platform/Platform.h"

namespace eng {

namespace {

uint32_t packed(Color4B c) { return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a; }

size_t bytesOf(const Texture& t) { return size_t(t.width()) * size_t(t.height()) * 4; }

}  // namespace

TextCache::Key TextCache::keyOf(const TextKey& k) {
    return {k.text,
            k.style.fontPath,
            k.style.size,
            packed(k.style.color),
            packed(k.style.outlineColor),
            k.style.outlineWidth,
            int(k.align)};
}

std::shared_ptr<Texture> TextCache::find(const TextKey& key) {
    const auto it = entries_.find(keyOf(key));
    if (it == entries_.end()) return nullptr;
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return it->second.texture;
}

std::shared_ptr<Texture> TextCache::make(const TextKey& key, const Image& image) {
    if (std::shared_ptr<Texture> made = find(key)) return made;
    GraphicsDevice* device = platform().graphics;
    std::shared_ptr<Texture> texture = device ? device->createTexture(image) : nullptr;
    if (!texture) return nullptr;
    uses_.push_front(keyOf(key));
    entries_.emplace(uses_.front(), Entry{texture, uses_.begin()});
    return texture;
}

void TextCache::trim() {
    size_t unused = 0;
    std::vector<std::list<Key>::iterator> dropped;
    for (auto use = uses_.begin(); use != uses_.end(); ++use) {
        const Entry& entry = entries_.at(*use);
        if (entry.texture.use_count() > 1) continue;
        unused += bytesOf(*entry.texture);
        if (unused > kUnusedBudget) dropped.push_back(use);
    }
    for (auto use : dropped) {
        entries_.erase(*use);
        uses_.erase(use);
    }
}

void TextCache::clear() {
    entries_.clear();
    uses_.clear();
}

}  // namespace eng
