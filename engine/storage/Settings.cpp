// The settings store: loading with fallback to the backup, and the durable atomic flush.
#include "engine/storage/Settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/base/EventSink.h"
#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/base/OutputFile.h"
#include "engine/storage/SettingsFormat.h"

namespace eng {

namespace {

enum class ReadResult { Missing, Damaged, Good };

// Reads and decodes one file; `why` says what is wrong when it is damaged. Opening does not wait on
// a special file (a named pipe would block for ever), and only a regular file is read.
ReadResult readFile(const std::string& path, SettingsValues& out, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        why = std::strerror(errno);
        return ReadResult::Damaged;
    }
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) why = "not a regular file";
    if (ok && static_cast<size_t>(st.st_size) > kMaxSettingsFileSize) {
        ok = false;
        why = "file too large";
    }
    if (ok) {
        char buf[8192];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() <= kMaxSettingsFileSize)
            text.append(buf, static_cast<size_t>(n));
        if (n < 0) {
            ok = false;
            why = std::strerror(errno);
        }
    }
    ::close(fd);
    if (!ok) return ReadResult::Damaged;
    std::optional<SettingsValues> values = decodeSettings(text, &why);
    if (!values) return ReadResult::Damaged;
    out = std::move(*values);
    return ReadResult::Good;
}

// Removes the temporary files left in `folder` by writers that died mid-flush (their process is gone).
void removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefixes[] = {OutputFile::temporaryPrefix(Settings::kFileName),
                                    OutputFile::temporaryPrefix(Settings::kBackupName)};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        for (const std::string& prefix : prefixes) {
            if (name.rfind(prefix, 0) != 0) continue;
            char* end = nullptr;
            long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
            if (pid > 0 && *end == '.' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                ::unlinkat(::dirfd(dir), name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

Json toJson(const Settings::Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) return Json(*b);
    return Json(std::get<int>(value));
}

}  // namespace

bool Settings::open(const std::string& folder) {
    close();
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(folder.c_str(), R_OK | X_OK) != 0) {
        logDebug("settings: the folder \"" + folder + "\" cannot be used");
        return false;
    }
    folder_ = folder;
    // A read-only folder still gives the stored settings; the flushes then fail and are logged.
    if (::access(folder.c_str(), W_OK) == 0) removeStaleTemporaries(folder_);
    else logDebug("settings: the folder \"" + folder + "\" is read-only; changes will not be kept");
    const std::string main = folder_ + "/" + kFileName;
    std::string why;
    ReadResult result = readFile(main, values_, why);
    if (result == ReadResult::Good) return true;
    if (result == ReadResult::Missing) return true;  // a fresh store

    logDebug("settings: " + main + " is damaged (" + why + ")");
    std::string backupWhy;
    SettingsValues backup;
    ReadResult backupResult = readFile(folder_ + "/" + kBackupName, backup, backupWhy);
    if (backupResult == ReadResult::Good) {
        values_ = std::move(backup);
        logDebug("settings: loaded the last good copy " + std::string(kBackupName));
    } else {
        values_.clear();
        logDebug(std::string("settings: no usable ") + kBackupName +
                 (backupResult == ReadResult::Damaged ? " (" + backupWhy + ")" : "") + "; starting from defaults");
    }
    return true;
}

void Settings::openInMemory() { close(); }

void Settings::close() {
    folder_.clear();
    values_.clear();
    changed_.clear();
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const bool* b = std::get_if<bool>(&it->second);
    return b ? *b : fallback;
}

int Settings::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* i = std::get_if<int>(&it->second);
    return i ? *i : fallback;
}

void Settings::setBool(const std::string& key, bool value) { set(key, value); }

void Settings::setInt(const std::string& key, int value) { set(key, value); }

void Settings::set(const std::string& key, Value value) {
    recordEvent("settings", {{"op", "set"}, {"key", key}, {"value", toJson(value)}});
    values_[key] = value;
    changed_.insert(key);
}

namespace {

// The folder is locked for a flush, so writers on one folder take turns: the file is read again
// under the lock and only this store's changes go into it. Where the file system has no locks
// (a browser's memory), the flush goes on without one.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace

bool Settings::flush() {
    recordEvent("settings", {{"op", "flush"}});
    if (folder_.empty()) {
        changed_.clear();
        return true;
    }

    const std::string main = folder_ + "/" + kFileName;
    const std::string backup = folder_ + "/" + kBackupName;
    // Each kind of failure is logged once per run, so a read-only folder does not flood the log.
    auto failed = [&](const char* step, const std::string& why) {
        logOnce("settings-flush:" + folder_ + ":" + step + ":" + why,
                "settings: flush failed at " + std::string(step) + ": " + why);
        return false;
    };

    FolderLock lock(folder_);
    // What is there now (another writer's changes included), else this store's own values.
    SettingsValues merged;
    std::string why;
    if (readFile(main, merged, why) != ReadResult::Good && readFile(backup, merged, why) != ReadResult::Good)
        merged = values_;
    SettingsValues changed;
    for (const std::string& key : changed_) changed[key] = merged[key] = values_.at(key);
    const std::string text = encodeSettings(merged);

    // The main file first, then the backup as its own step: once a flush returns both hold the same,
    // and a crash between the two leaves a good main file beside the older backup.
    // Whatever took a file's place (a named pipe, say) is damage the flush replaces.
    if (!writeOutputFile(main, text, why, true)) return failed("write", why);
    if (!writeOutputFile(backup, text, why, true)) return failed("backup", why);
    values_ = std::move(merged);
    changed_.clear();
    if (flushed_) flushed_(changed);
    return true;
}

}  // namespace eng
