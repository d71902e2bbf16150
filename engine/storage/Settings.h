// The persistent key-value settings store: typed values (bool, int) under string keys.
//
// flush() is durable and atomic: a temporary file in the same folder is written and fsynced, renamed
// over the old file, and the folder is fsynced; a crash leaves the old or the new content. The file
// that was replaced is kept as a backup. A damaged file never crashes the game: the store falls back
// to the backup, then to defaults, and logs what it did. Values are stored as written; range checks
// belong to the readers.
#pragma once

#include <functional>
#include <map>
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
    // Called after each flush that reached the folder (a host whose storage needs a further step,
    // such as a browser's, takes it there).
    void setFlushed(std::function<void()> flushed) { flushed_ = std::move(flushed); }

private:
    friend class Engine;
    Settings() = default;
    void set(const std::string& key, Value value);

    std::string folder_;
    std::map<std::string, Value> values_;
    // The file in the folder is one we loaded or wrote: it may become the backup.
    bool fileIsGood_ = false;
    std::string goodText_;  // what that file holds
    std::function<void()> flushed_;
};

}  // namespace eng
