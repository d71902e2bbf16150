// Rasterised texts, one texture per text and style, shared by every label that shows it. Texts no
// label shows any more are kept, the least recently used going first past a budget of bytes, so a
// screen built again (a chooser of many headings, a board's buttons) rasterises none of its texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/platform/FontRasterizer.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/Texture.h"

namespace eng {

struct TextKey {
    std::string text;
    TextStyle style;
    TextAlign align = TextAlign::Left;
};

class TextCache {
public:
    // Bytes of texture kept for texts nothing shows.
    static constexpr size_t kUnusedBudget = 4 << 20;

    // The texture of a text made before, or nullptr.
    std::shared_ptr<Texture> find(const TextKey& key);
    // The text's texture, made from its rasterised `image` (kept from then on); nullptr when the
    // graphics device cannot make it.
    std::shared_ptr<Texture> make(const TextKey& key, const Image& image);
    // Drops the least recently used texts nothing shows until those left fit the budget.
    void trim();
    size_t count() const { return entries_.size(); }
    void clear();

private:
    using Key = std::tuple<std::string, std::string, float, uint32_t, uint32_t, int, int>;
    static Key keyOf(const TextKey& key);
    struct Entry {
        std::shared_ptr<Texture> texture;
        std::list<Key>::iterator use;  // its place in uses_
    };
    std::map<Key, Entry> entries_;
    std::list<Key> uses_;  // most recently asked first
};

}  // namespace eng
