// Parsing and checking of the desktop host's flags, with the defaults of a desktop user.
#include "desktop/Flags.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/backends/sdl/DeviceSize.h"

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

}  // namespace

const char* const kUsage =
    "usage: brasslo [--device WxH|phone|tablet|tall] [--lang ko|en] [--data DIR] [--assets DIR]\n"
    "               [--seed N] [--headless] [--script FILE|-] [--events FILE]\n";

bool parseFlags(int argc, char** argv, DesktopConfig& config, std::string& error) {
    eng::HostOptions& o = config.options;
    std::optional<eng::Size> device;
    std::optional<uint64_t> seed;
    std::optional<eng::Language> language;
    o.headless = false;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i], value;
        bool inlineValue = false;
        if (size_t eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            inlineValue = true;
        }
        auto needValue = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= argc) {
                error = flag + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (flag == "--headless") {
            if (inlineValue) {
                error = "--headless takes no value";
                return false;
            }
            o.headless = true;
            continue;
        }
        const bool known = flag == "--device" || flag == "--lang" || flag == "--data" || flag == "--assets" ||
                           flag == "--seed" || flag == "--script" || flag == "--events";
        if (!known) {
            error = "unknown flag \"" + flag + "\"";
            return false;
        }
        if (!needValue()) return false;
        if (flag == "--device") {
            device = eng::parseDeviceSize(value);
            if (!device) {
                error = "--device wants WxH (1 to 8192 pixels a side), phone, tablet or tall, not \"" + value + "\"";
                return false;
            }
        } else if (flag == "--lang") {
            if (value != "ko" && value != "en") {
                error = "--lang wants ko or en, not \"" + value + "\"";
                return false;
            }
            language = value == "ko" ? eng::Language::Korean : eng::Language::English;
        } else if (flag == "--seed") {
            uint64_t n = 0;
            auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (value.empty() || err != std::errc() || end != value.data() + value.size()) {
                error = "--seed wants a non-negative integer, not \"" + value + "\"";
                return false;
            }
            seed = n;
        } else if (value.empty()) {
            error = flag + " needs a value";
            return false;
        } else if (flag == "--data") {
            o.dataDir = value;
        } else if (flag == "--assets") {
            o.assetsDir = value;
        } else if (flag == "--script") {
            config.script = value;
        } else {
            o.eventsFile = value;
        }
    }
    o.frameSize = device.value_or(eng::Size(1080, 1920));
    o.windowScale = device ? 1.0f : 0.5f;
    o.language = language.value_or(systemLanguage());
    o.seed = seed.value_or(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    if (o.assetsDir.empty()) o.assetsDir = exeDir() + "/assets";

    if (!isDirectory(o.assetsDir) || ::access(o.assetsDir.c_str(), R_OK | X_OK) != 0) {
        error = "the assets folder \"" + o.assetsDir + "\" is not a readable folder";
        return false;
    }
    if (!config.script.empty() && config.script != "-" && ::access(config.script.c_str(), R_OK) != 0) {
        error = "cannot read the script \"" + config.script + "\"";
        return false;
    }
    if (!o.eventsFile.empty()) {
        std::string parent = std::filesystem::path(o.eventsFile).parent_path().string();
        if (parent.empty()) parent = ".";
        if (isDirectory(o.eventsFile) || !isDirectory(parent) || ::access(parent.c_str(), W_OK | X_OK) != 0) {
            error = "cannot write the event log \"" + o.eventsFile + "\"";
            return false;
        }
    }
    if (std::filesystem::exists(o.dataDir) &&
        (!isDirectory(o.dataDir) || ::access(o.dataDir.c_str(), R_OK | W_OK | X_OK) != 0)) {
        error = "the data folder \"" + o.dataDir + "\" is not a writable folder";
        return false;
    }
    return true;
}

bool prepareFolders(const DesktopConfig& config, std::string& error) {
    const std::string& dir = config.options.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !isDirectory(dir) || ::access(dir.c_str(), R_OK | W_OK | X_OK) != 0) {
        error = "the data folder \"" + dir + "\" cannot be created or written" + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}
