// The shapes of pictures, measured once: read from the side file the asset build writes beside each
// picture ("p1/arm.png.shape"), else measured on first use and kept for the rest of the process, so
// building a scene again, or another scene with the same pictures, measures nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/base/Json.h"
#include "engine/platform/Texture.h"

namespace eng {

// The side file's name for a picture's asset name.
std::string shapeFileName(const std::string& picture);

class ShapeBook {
public:
    // Textures made from pixels (text) whose shapes are kept; past this the oldest half goes.
    static constexpr size_t kMaxUnnamed = 256;

    // The process's book.
    static ShapeBook& instance();

    // The shape of the picture `name` ("" for pixels of no file) measured with `reach` from the
    // inputs `key` (Texture::shapeKey): the side file's or a kept one when its key matches, else
    // `measure()`, logged once for a named picture (its side file is missing or was made from other
    // pixels), and kept.
    const Texture::Shape& shapeOf(const std::string& name, int reach, uint64_t key,
                                  const std::function<Texture::Shape()>& measure);

    // A picture's side file entry as the asset build writes it, and back. fromJson: false when
    // `entry` is not one.
    static Json toJson(int reach, uint64_t key, const Texture::Shape& shape);
    static bool fromJson(const Json& entry, int& reach, uint64_t& key, Texture::Shape& shape);

    // Forgets every shape and side file read (tests).
    void clear();

private:
    struct Kept {
        uint64_t key = 0;
        Texture::Shape shape;
    };
    void readSideFile(const std::string& name);

    std::map<std::pair<std::string, int>, Kept> named_;
    std::set<std::string> read_;  // pictures whose side file was looked for
    std::unordered_map<uint64_t, Texture::Shape> unnamed_;
    std::vector<uint64_t> unnamedOrder_;
};

}  // namespace eng
