// The settings store: loading with fallback to the backup, and the durable atomic flush.
#include "engine/storage/Settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/base/EventSink.h"
#include "engine/base/Json.h"
#include "engine/base/Log.h"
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

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool fsyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Temporary files are named "<file>.tmp.<pid>.<n>", unique to the process that writes them, so two
// games on one folder never write or rename each other's.
std::string temporaryPrefix(const std::string& file) { return file + ".tmp."; }

std::string temporaryName(const std::string& file) {
    static unsigned long counter = 0;
    return temporaryPrefix(file) + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

// Creates a new temporary file for `file` in the same folder, never opening an existing name or
// following a link; -1 when none can be made.
int createTemporary(const std::string& file, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = temporaryName(file);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// `text` in a new exclusive temporary beside `file`, synced; on failure nothing is left behind.
bool writeTemporary(const std::string& file, const std::string& text, std::string& path) {
    int fd = createTemporary(file, path);
    if (fd < 0) {
        path.clear();
        return false;
    }
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        path.clear();
    }
    return written;
}

// Removes the temporary files left in `folder` by writers that died mid-flush (their process is gone).
void removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefixes[] = {temporaryPrefix(Settings::kFileName), temporaryPrefix(Settings::kBackupName)};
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
    if (result == ReadResult::Good) {
        fileIsGood_ = true;
        goodText_ = encodeSettings(values_);
        return true;
    }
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
    fileIsGood_ = false;
    goodText_.clear();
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
}

bool Settings::flush() {
    recordEvent("settings", {{"op", "flush"}});
    if (folder_.empty()) return true;

    const std::string main = folder_ + "/" + kFileName;
    const std::string backup = folder_ + "/" + kBackupName;
    std::string temp;
    // Each kind of failure is logged once per run, so a read-only folder does not flood the log.
    auto failed = [&](const char* step) {
        const std::string why = std::strerror(errno);
        logOnce("settings-flush:" + folder_ + ":" + step + ":" + why,
                "settings: flush failed at " + std::string(step) + ": " + why);
        if (!temp.empty()) ::unlink(temp.c_str());
        return false;
    };

    const std::string text = encodeSettings(values_);
    if (!writeTemporary(main, text, temp)) return failed("write");

    // The file about to be replaced becomes the backup, itself swapped in atomically. It is written
    // from the text that file holds rather than linked, as not every file system has hard links.
    if (fileIsGood_) {
        std::string backupTemp;
        if (writeTemporary(backup, goodText_, backupTemp) && ::rename(backupTemp.c_str(), backup.c_str()) != 0)
            ::unlink(backupTemp.c_str());
    }
    if (::rename(temp.c_str(), main.c_str()) != 0) return failed("rename");
    if (!fsyncPath(folder_, O_RDONLY | O_DIRECTORY)) return failed("folder sync");
    goodText_ = text;
    fileIsGood_ = true;
    if (flushed_) flushed_();
    return true;
}

}  // namespace eng
