// The persistent key-value settings store: typed values (bool, int) under string keys.
//
// flush() is durable and atomic: a temporary file in the same folder is written and fsynced, renamed
// over the old file, and the folder is fsynced; a crash leaves the old or the new content. A damaged
// file never crashes the game: the store falls back to its last good copy, then to defaults, and logs
// what it did. Values are stored as written; range checks belong to the readers.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace eng {

class Settings {
public:
    using Value = std::variant<bool, int>;

    static Settings& instance();

    // Opens (or starts) the store in `folder`; false when the folder cannot be used.
    bool open(const std::string& folder);
    // In memory only, nothing written (tests).
    void openInMemory();

    bool getBool(const std::string& key, bool fallback = false) const;
    int getInt(const std::string& key, int fallback = 0) const;
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void flush();

    const std::map<std::string, Value>& values() const { return values_; }

private:
    std::string folder_;
    std::map<std::string, Value> values_;
};

}  // namespace eng
