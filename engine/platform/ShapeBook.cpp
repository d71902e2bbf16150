// Shapes read from pictures' side files or measured once, kept for the process.
#include "engine/platform/ShapeBook.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/platform/Platform.h"

namespace eng {

std::string shapeFileName(const std::string& picture) { return picture + ".shape"; }

namespace {
std::string keyText(uint64_t key) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, key);
    return text;
}

bool keyFromText(const std::string& text, uint64_t& key) {
    if (text.size() != 16) return false;
    char* end = nullptr;
    key = std::strtoull(text.c_str(), &end, 16);
    return end == text.c_str() + text.size();
}
}  // namespace

ShapeBook& ShapeBook::instance() {
    static ShapeBook book;
    return book;
}

Json ShapeBook::toJson(int reach, uint64_t key, const Texture::Shape& shape) {
    Json points = Json::array(), triangles = Json::array();
    for (const Vec2& p : shape.points) points.push(p.x), points.push(p.y);
    for (int i : shape.triangles) triangles.push(i);
    return Json::object({{"reach", reach},
                         {"key", keyText(key)},
                         {"area", shape.area},
                         {"points", points},
                         {"triangles", triangles}});
}

bool ShapeBook::fromJson(const Json& entry, int& reach, uint64_t& key, Texture::Shape& shape) {
    const Json &points = entry["points"], &triangles = entry["triangles"];
    if (entry["reach"].type() != Json::Type::Number || entry["area"].type() != Json::Type::Number ||
        points.type() != Json::Type::Array || triangles.type() != Json::Type::Array || points.size() % 2 != 0 ||
        triangles.size() % 3 != 0 || !keyFromText(entry["key"].asString(), key))
        return false;
    reach = static_cast<int>(entry["reach"].asNumber());
    shape = {};
    shape.area = static_cast<float>(entry["area"].asNumber());
    for (size_t i = 0; i < points.size(); i += 2) {
        if (points[i].type() != Json::Type::Number || points[i + 1].type() != Json::Type::Number) return false;
        shape.points.push_back({static_cast<float>(points[i].asNumber()), static_cast<float>(points[i + 1].asNumber())});
    }
    for (const Json& i : triangles.items()) {
        const double index = i.asNumber();
        if (i.type() != Json::Type::Number || index < 0 || index >= double(shape.points.size())) return false;
        shape.triangles.push_back(static_cast<int>(index));
    }
    return true;
}

void ShapeBook::readSideFile(const std::string& name) {
    if (!read_.insert(name).second) return;
    std::ifstream file(assetPath(shapeFileName(name)), std::ios::binary);
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    const std::optional<Json> side = Json::parse(text.str());
    if (!side) return;
    for (const Json& entry : (*side)["shapes"].items()) {
        Kept kept;
        int reach = 0;
        if (fromJson(entry, reach, kept.key, kept.shape)) named_[{name, reach}] = std::move(kept);
    }
}

const Texture::Shape& ShapeBook::shapeOf(const std::string& name, int reach, uint64_t key,
                                         const std::function<Texture::Shape()>& measure) {
    if (name.empty()) {
        auto it = unnamed_.find(key);
        if (it != unnamed_.end()) return it->second;
        if (unnamedOrder_.size() >= kMaxUnnamed) {
            const auto half = unnamedOrder_.begin() + static_cast<std::ptrdiff_t>(kMaxUnnamed / 2);
            for (auto old = unnamedOrder_.begin(); old != half; ++old) unnamed_.erase(*old);
            unnamedOrder_.erase(unnamedOrder_.begin(), half);
        }
        unnamedOrder_.push_back(key);
        return unnamed_.emplace(key, measure()).first->second;
    }
    readSideFile(name);
    Kept& kept = named_[{name, reach}];
    if (kept.key == key && key != 0) return kept.shape;
    logOnce("shape:" + name, "picture " + name + ": " +
                                 (kept.key ? "its side file was made from other pixels" : "no side file with its shape") +
                                 "; measured");
    kept.key = key;
    kept.shape = measure();
    return kept.shape;
}

void ShapeBook::clear() {
    named_.clear();
    read_.clear();
    unnamed_.clear();
    unnamedOrder_.clear();
}

}  // namespace eng
