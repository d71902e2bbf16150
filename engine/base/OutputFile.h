// Every file the engine and its hosts write (the settings store's files, shots, dumps, the event log)
// replaces its target whole or not at all. The bytes go into a new temporary beside the target, made
// exclusively under a random name (never an existing file, never through a link; another name is
// tried on a collision), are synced and renamed over the target, and the folder is synced. A target
// that exists and is not a regular file (a named pipe, a device, a folder) is refused before anything
// is opened, so nothing waits on it. On any failure the temporary goes and the target is untouched.
#pragma once

#include <cstddef>
#include <string>

namespace eng {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // an output not committed is abandoned
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts the output that will replace `path`; false with error() when it cannot. A store that owns
    // its file (`ownsTarget`) replaces whatever took its place but a folder, instead of refusing it.
    bool begin(const std::string& path, bool ownsTarget = false);
    // Adds bytes; false, with error(), once any write has failed (the output is then abandoned).
    bool append(const char* data, size_t size);
    // Syncs the bytes and puts them in place; false with error() when any step failed.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void abandon();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // The system's message for the step that failed ("not a regular file" for a refused target).
    const std::string& error() const { return error_; }

    // Temporaries for `path` are named "<path>.tmp.<pid>.<random>": the process id tells a temporary
    // whose writer has died.
    static std::string temporaryPrefix(const std::string& path) { return path + ".tmp."; }

private:
    bool failed(int error);

    std::string path_;
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
};

// Replaces `path` with `bytes`; false with `why` when any step failed.
bool writeOutputFile(const std::string& path, const std::string& bytes, std::string& why, bool ownsTarget = false);

}  // namespace eng
