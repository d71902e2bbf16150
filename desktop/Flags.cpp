// Parsing and checking of the desktop host's flags, with the defaults of a desktop user. Each flag is
// one row of a table: its name, whether it takes a value, and what it does with the value.
#include "desktop/Flags.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/host/DeviceSize.h"

namespace {

eng::Language systemLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale(value);
        if (locale.rfind("ko", 0) == 0) return eng::Language::Korean;
        if (locale.rfind("en", 0) == 0 || locale == "C" || locale.rfind("C.", 0) == 0 || locale == "POSIX")
            return eng::Language::English;
        return eng::Language::Other;
    }
    return eng::Language::English;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/brasslo";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/brasslo";
}

std::string exeDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// What the flags said, before the defaults are filled in.
struct Given {
    std::optional<eng::Size> device;
    std::optional<uint64_t> seed;
    std::optional<eng::Language> language;
};

using Apply = bool (*)(const std::string& value, DesktopConfig& config, Given& given, std::string& error);

struct FlagRow {
    const char* name;
    bool takesValue;
    Apply apply;
};

bool nonEmpty(const char* flag, const std::string& value, std::string& error) {
    if (value.empty()) error = std::string(flag) + " needs a value";
    return !value.empty();
}

const FlagRow kFlags[] = {
    {"--device", true,
     [](const std::string& value, DesktopConfig&, Given& given, std::string& error) {
         given.device = eng::parseDeviceSize(value);
         if (!given.device)
             error = "--device wants WxH (1 to 8192 pixels a side), phone, tablet or tall, not \"" + value + "\"";
         return given.device.has_value();
     }},
    {"--lang", true,
     [](const std::string& value, DesktopConfig&, Given& given, std::string& error) {
         if (value != "ko" && value != "en") {
             error = "--lang wants ko or en, not \"" + value + "\"";
             return false;
         }
         given.language = value == "ko" ? eng::Language::Korean : eng::Language::English;
         return true;
     }},
    {"--data", true,
     [](const std::string& value, DesktopConfig& config, Given&, std::string& error) {
         config.options.dataDir = value;
         return nonEmpty("--data", value, error);
     }},
    {"--assets", true,
     [](const std::string& value, DesktopConfig& config, Given&, std::string& error) {
         config.options.assetsDir = value;
         return nonEmpty("--assets", value, error);
     }},
    {"--seed", true,
     [](const std::string& value, DesktopConfig&, Given& given, std::string& error) {
         uint64_t n = 0;
         auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), n);
         if (value.empty() || err != std::errc() || end != value.data() + value.size()) {
             error = "--seed wants a non-negative integer, not \"" + value + "\"";
             return false;
         }
         given.seed = n;
         return true;
     }},
    {"--headless", false,
     [](const std::string&, DesktopConfig& config, Given&, std::string&) {
         config.headless = true;
         return true;
     }},
    {"--script", true,
     [](const std::string& value, DesktopConfig& config, Given&, std::string& error) {
         config.script = value;
         return nonEmpty("--script", value, error);
     }},
    {"--events", true,
     [](const std::string& value, DesktopConfig& config, Given&, std::string& error) {
         config.options.eventsFile = value;
         return nonEmpty("--events", value, error);
     }},
};

const FlagRow* findFlag(const std::string& name) {
    for (const FlagRow& row : kFlags)
        if (name == row.name) return &row;
    return nullptr;
}

// "a/b/../c/" as "a/c": the folder is made and opened under one spelling.
std::string normalFolder(const std::string& dir) {
    std::filesystem::path path = std::filesystem::path(dir).lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path.string();
}

// The folders that creating `dir` would make, outermost first, and the nearest one that exists.
std::vector<std::string> missingFolders(const std::string& dir, std::string& existing) {
    std::vector<std::string> missing;
    std::filesystem::path path = dir;
    while (!path.empty() && !exists(path.string())) {
        missing.insert(missing.begin(), path.string());
        std::filesystem::path parent = path.parent_path();
        if (parent == path) break;
        path = parent;
    }
    existing = path.empty() ? "." : path.string();
    return missing;
}

// The data folder may be read-only (the settings are read, changes are not kept); a folder still to
// be made needs a writable folder to be made in.
bool checkDataFolder(const std::string& dir, std::string& error) {
    std::string existing;
    std::vector<std::string> missing = missingFolders(dir, existing);
    bool usable = missing.empty() ? isDirectory(dir) && ::access(dir.c_str(), R_OK | X_OK) == 0
                                  : isDirectory(existing) && ::access(existing.c_str(), W_OK | X_OK) == 0;
    if (!usable) error = "the data folder \"" + dir + "\" is not a folder that can be read or made";
    return usable;
}

}  // namespace

const char* const kUsage =
    "usage: brasslo [--device WxH|phone|tablet|tall] [--lang ko|en] [--data DIR] [--assets DIR]\n"
    "               [--seed N] [--headless] [--script FILE|-] [--events FILE]\n";

bool parseFlags(int argc, char** argv, DesktopConfig& config, std::string& error) {
    eng::HostOptions& o = config.options;
    Given given;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i], value;
        bool inlineValue = false;
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const FlagRow* flag = findFlag(name);
        if (!flag) {
            error = "unknown flag \"" + name + "\"";
            return false;
        }
        if (!flag->takesValue && inlineValue) {
            error = name + " takes no value";
            return false;
        }
        if (flag->takesValue && !inlineValue) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            value = argv[++i];
            // "--events --headless" is a forgotten value, not a file named "--headless".
            if (value.rfind("--", 0) == 0) {
                error = name + " needs a value, not the flag \"" + value + "\"";
                return false;
            }
        }
        if (!flag->apply(value, config, given, error)) return false;
    }
    o.frameSize = given.device.value_or(eng::Size(1080, 1920));
    o.windowScale = given.device ? 1.0f : 0.5f;
    o.language = given.language.value_or(systemLanguage());
    o.seed = given.seed.value_or(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    o.dataDir = normalFolder(o.dataDir.empty() ? defaultDataDir() : o.dataDir);
    if (o.assetsDir.empty()) o.assetsDir = exeDir() + "/assets";

    if (!isDirectory(o.assetsDir) || ::access(o.assetsDir.c_str(), R_OK | X_OK) != 0) {
        error = "the assets folder \"" + o.assetsDir + "\" is not a readable folder";
        return false;
    }
    if (!config.script.empty() && config.script != "-" &&
        (isDirectory(config.script) || ::access(config.script.c_str(), R_OK) != 0)) {
        error = "cannot read the script \"" + config.script + "\"";
        return false;
    }
    if (!o.eventsFile.empty()) {
        std::string parent = std::filesystem::path(o.eventsFile).parent_path().string();
        if (parent.empty()) parent = ".";
        struct stat st {};
        if (::stat(o.eventsFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = "cannot write the event log \"" + o.eventsFile + "\": not a regular file";
            return false;
        }
        if (!isDirectory(parent) || ::access(parent.c_str(), W_OK | X_OK) != 0) {
            error = "cannot write the event log \"" + o.eventsFile + "\"";
            return false;
        }
    }
    return checkDataFolder(o.dataDir, error);
}

bool prepareFolders(const DesktopConfig& config, std::string& error, std::vector<std::string>& created) {
    const std::string& dir = config.options.dataDir;
    std::string existing;
    created.clear();
    for (const std::string& folder : missingFolders(dir, existing)) {
        if (::mkdir(folder.c_str(), 0755) != 0) {
            error = "the data folder \"" + dir + "\" cannot be made: " + std::strerror(errno);
            removeFolders(created);
            return false;
        }
        created.push_back(folder);
    }
    if (!isDirectory(dir) || ::access(dir.c_str(), R_OK | X_OK) != 0) {
        error = "the data folder \"" + dir + "\" cannot be read";
        removeFolders(created);
        return false;
    }
    return true;
}

void removeFolders(std::vector<std::string>& created) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
    created.clear();
}
