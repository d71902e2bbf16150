// Output files through an exclusive temporary and a rename.
#include "engine/base/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace eng {

namespace {

constexpr int kAttempts = 100;

std::string randomSuffix() {
    static std::random_device device;
    char text[17];
    const unsigned long long value = (static_cast<unsigned long long>(device()) << 32) | device();
    std::snprintf(text, sizeof text, "%016llx", value);
    return text;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::failed(int error) {
    error_ = std::strerror(error);
    abandon();
    return false;
}

bool OutputFile::begin(const std::string& path, bool ownsTarget) {
    abandon();
    path_ = path;
    error_.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !(ownsTarget && !S_ISDIR(st.st_mode))) {
        error_ = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return false;
    }
    const std::string prefix = temporaryPrefix(path) + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary_ = prefix + randomSuffix();
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    temporary_.clear();
    return failed(error);
}

bool OutputFile::append(const char* data, size_t size) {
    if (fd_ < 0) return false;
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR) return failed(errno);
        else if (n == 0) return failed(EIO);
    }
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0) return false;
    // A full disk may only show when the data reaches it.
    if (::fsync(fd_) != 0) return failed(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return failed(errno);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return failed(errno);
    temporary_.clear();
    // The rename is kept once the folder is synced; a folder that cannot be synced still holds it.
    const int folder = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const bool synced = ::fsync(folder) == 0 || errno == EINVAL;
        const int error = errno;
        ::close(folder);
        if (!synced) return failed(error);
    }
    return true;
}

void OutputFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool writeOutputFile(const std::string& path, const std::string& bytes, std::string& why, bool ownsTarget) {
    OutputFile out;
    if (out.begin(path, ownsTarget) && out.append(bytes.data(), bytes.size()) && out.commit()) return true;
    why = out.error();
    return false;
}

}  // namespace eng
