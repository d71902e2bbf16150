// The persistent key-value settings store: typed values (bool, int) under string keys.
//
// flush() is durable and atomic (engine/base/OutputFile.h): a crash leaves the old or the new content.
// The backup is written after the main file as its own atomic step, so once a flush returns both
// hold the same. A damaged file never crashes the game: the store falls back to the backup, then to
// defaults, and logs what it did. Values are stored as written; range checks belong to the readers.
//
// Several games may share one folder: a flush takes an exclusive lock on the folder, reads the file
// again under it and writes back only the keys this store changed since its last flush, merged into
// what is there, so one game never undoes another's change to a different key. The values read from
// the file then become this store's own. A key both change holds the last writer's value.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "engine/base/Service.h"

namespace eng {

class Engine;

// Settings::instance(): the store of the live engine.
class Settings : public Service<Settings> {
public:
    using Value = std::variant<bool, int>;

    // Opens (or starts) the store in `folder`; false when the folder cannot be used.
    bool open(const std::string& folder);
    // In memory only, nothing written (tests).
    void openInMemory();
    // Forgets every value and the folder (back to the in-memory state).
    void close();
    const std::string& folder() const { return folder_; }
    // File names inside the folder.
    static constexpr const char* kFileName = "settings.json";
    static constexpr const char* kBackupName = "settings.json.bak";

    // A key holding the other type reads as `fallback`.
    bool getBool(const std::string& key, bool fallback = false) const;
    int getInt(const std::string& key, int fallback = 0) const;
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    // Writes the values to the folder (no-op on disk in memory); false when the write failed (logged).
    bool flush();

    const std::map<std::string, Value>& values() const { return values_; }
    // Called after each flush that reached the folder with the keys it changed and their values (a
    // host whose storage needs a further step, such as a browser's, takes it there).
    using Flushed = std::function<void(const std::map<std::string, Value>& changed)>;
    void setFlushed(Flushed flushed) { flushed_ = std::move(flushed); }

private:
    friend class Engine;
    Settings() = default;
    void set(const std::string& key, Value value);

    std::string folder_;
    std::map<std::string, Value> values_;
    std::set<std::string> changed_;  // keys set since the last flush that reached the folder
    Flushed flushed_;
};

}  // namespace eng
