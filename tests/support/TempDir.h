// A folder of one test's own under the system's temporary folder, removed with all it holds when
// the test is done.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace support {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "brasslo") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }
    // The path of `name` inside it.
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

}  // namespace support
