// Output files (shots, dumps, the event log): written whole in place of the older file, or reported as
// failed with the older file untouched and nothing half written left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// Every failure is reported, no temporary stays behind, and a target that is there stays as it was:
// special files are refused before they are opened (a named pipe would block), a full disk is seen.
TEST_F(OutputFile, FailuresAreReportedAndLeaveTheTargetAsItWas) {
    const std::string pipe = dir + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const struct {
        const char* what;
        std::string path;
        const char* why;
    } cases[] = {
        {"named pipe", pipe, "not a regular file"},
        {"device", "/dev/full", "not a regular file"},
        {"missing folder", dir + "/no/such/out.png", "No such file or directory"},
        {"a folder", dir, "Is a directory"},
    };
    auto refuseAll = [&] {
        alarm(10);  // a regression blocks on the pipe; the alarm ends the child instead
        for (const auto& c : cases) {
            std::string why;
            if (eng::writeOutputFile(c.path, std::string(100000, 'x'), why) || why != c.why) {
                std::fprintf(stderr, "%s: %s\n", c.what, why.c_str());
                std::_Exit(1);
            }
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(refuseAll(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::exists("/dev/full"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "only the pipe";
}

// A file size limit stands in for a disk that fills up part way: the write stops short, the call
// says so, the older file is untouched and no temporary stays. Run in a child, so the limit ends with it.
TEST_F(OutputFile, FileCutShortByAFullDiskLeavesTheOlderFile) {
    const std::string path = dir + "/shot.png";
    std::ofstream(path) << "older";
    auto writeUnderLimit = [this, &path] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        bool written = eng::writeOutputFile(path, std::string(100000, 'x'), why);
        std::ifstream in(path);
        std::string text;
        std::getline(in, text);
        const auto files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
        std::_Exit(!written && why == "File too large" && text == "older" && files == 1 ? 0 : 1);
    };
    EXPECT_EXIT(writeUnderLimit(), ::testing::ExitedWithCode(0), "");
}

// A streamed output (the event log) leaves the older file in place until it is committed, and an
// abandoned one never replaces it.
TEST_F(OutputFile, StreamedOutputReplacesTheTargetOnlyWhenCommitted) {
    const std::string path = dir + "/events.jsonl";
    std::ofstream(path) << "older";
    auto content = [&path] {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    {
        eng::OutputFile out;
        ASSERT_TRUE(out.begin(path)) << out.error();
        ASSERT_TRUE(out.append("a\n", 2));
        EXPECT_EQ(content(), "older");
    }  // abandoned
    EXPECT_EQ(content(), "older");
    eng::OutputFile out;
    ASSERT_TRUE(out.begin(path));
    ASSERT_TRUE(out.append("a\n", 2) && out.append("b\n", 2));
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(content(), "a\nb\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
