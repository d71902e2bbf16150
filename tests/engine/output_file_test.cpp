// Output files (shots, dumps): written whole, or reported as failed with nothing half written left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/OutputFile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()) << "no temporary folder"; }
    support::TempDir temp{"brasslo-output"};
    const std::string dir = temp.path();
};

TEST_F(OutputFile, WritesTheBytesOverAnOlderFile) {
    const std::string path = dir + "/out.json";
    std::ofstream(path) << "an older and longer content";
    std::string why;
    ASSERT_TRUE(eng::writeOutputFile(path, "{}\n", why)) << why;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{}\n");
}

TEST_F(OutputFile, FailuresAreReported) {
    const struct {
        const char* what;
        std::string path;
        const char* why;
    } cases[] = {
        {"full device", "/dev/full", "No space left on device"},
        {"missing folder", dir + "/no/such/out.png", "No such file or directory"},
        {"a folder", dir, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(eng::writeOutputFile(c.path, std::string(100000, 'x'), why));
        EXPECT_EQ(why, c.why);
    }
    EXPECT_TRUE(fs::exists("/dev/full")) << "a special file is never removed";
}

// A file size limit stands in for a disk that fills up part way: the write stops short, the call
// says so and no truncated file stays behind. Run in a child, so the limit ends with it.
TEST_F(OutputFile, FileCutShortByAFullDiskIsRemoved) {
    const std::string path = dir + "/shot.png";
    auto writeUnderLimit = [&path] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        bool written = eng::writeOutputFile(path, std::string(100000, 'x'), why);
        std::_Exit(!written && why == "File too large" && !fs::exists(path) ? 0 : 1);
    };
    EXPECT_EXIT(writeUnderLimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
