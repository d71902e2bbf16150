// The settings store: persistence, the backup kept by flush, recovery from damaged files, the
// event log, and a writer killed mid-flush.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/automation/EventLog.h"
#include "engine/storage/Settings.h"

namespace fs = std::filesystem;
using eng::EventLog;
using eng::Settings;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/brasslo-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        EventLog::instance().clearCaptured();
        EventLog::instance().setCapture(true);
    }
    void TearDown() override {
        Settings::instance().close();
        EventLog::instance().setCapture(false);
        EventLog::instance().clearCaptured();
        fs::remove_all(dir);
    }
    std::string path(const char* name) const { return dir + "/" + name; }
    void write(const char* name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The debug log lines captured so far, joined.
    static std::string logText() {
        std::string out;
        for (const eng::Json& e : EventLog::instance().captured())
            if (e["kind"].asString() == "log") out += e["text"].asString() + "\n";
        return out;
    }
    std::string dir;
};

TEST_F(SettingsStore, ValuesSurviveReopeningAndKeepTheirTypes) {
    Settings& s = Settings::instance();
    ASSERT_TRUE(s.open(dir));
    EXPECT_FALSE(fs::exists(path(Settings::kFileName))) << "opening writes nothing";
    s.setBool("kor", true);
    s.setInt("gameCount", -7);
    s.setInt("big", 2147483647);
    ASSERT_TRUE(s.flush());

    ASSERT_TRUE(s.open(dir));
    EXPECT_TRUE(s.getBool("kor"));
    EXPECT_EQ(s.getInt("gameCount"), -7);
    EXPECT_EQ(s.getInt("big"), 2147483647);
    EXPECT_EQ(s.getInt("absent", 1), 1);
    EXPECT_EQ(s.getInt("kor", 5), 5) << "a key of the other type reads as the fallback";
    EXPECT_TRUE(s.getBool("gameCount", true));
}

TEST_F(SettingsStore, FlushKeepsTheReplacedFileAsBackupAndLeavesNoTemporaries) {
    Settings& s = Settings::instance();
    ASSERT_TRUE(s.open(dir));
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(fs::exists(path(Settings::kBackupName))) << "nothing good to keep before the first file";
    const std::string first = read(Settings::kFileName);
    s.setInt("n", 2);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(read(Settings::kBackupName), first);
    EXPECT_NE(read(Settings::kFileName), first);
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename();
        EXPECT_TRUE(name == Settings::kFileName || name == Settings::kBackupName) << name;
    }
}

TEST_F(SettingsStore, DamagedFileFallsBackToTheBackupThenToDefaults) {
    const std::string good = "{\"kor\": true, \"gameCount\": 4}";
    const std::string oversized = "{\"a\": 1" + std::string(2 << 20, ' ') + "}";
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"truncated", good.substr(0, good.size() - 3)},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 12)},
        {"empty", ""},
        {"string value", "{\"kor\": \"yes\"}"},
        {"fraction", "{\"gameCount\": 1.5}"},
        {"out of range", "{\"gameCount\": 1e12}"},
        {"nested", "{\"kor\": {\"a\": true}}"},
        {"array root", "[true, 1]"},
        {"deeply nested", "{\"a\": " + std::string(100000, '[')},
        {"oversized", oversized},
    };
    Settings& s = Settings::instance();
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        // With a good backup: its values.
        write(Settings::kFileName, c.text);
        write(Settings::kBackupName, good);
        EventLog::instance().clearCaptured();
        ASSERT_TRUE(s.open(dir));
        EXPECT_TRUE(s.getBool("kor"));
        EXPECT_EQ(s.getInt("gameCount"), 4);
        EXPECT_NE(logText().find("damaged"), std::string::npos) << logText();
        EXPECT_NE(logText().find("last good copy"), std::string::npos) << logText();

        // A flush now replaces the damaged file and keeps the good backup (not the damaged file).
        s.setInt("gameCount", 5);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(read(Settings::kBackupName), good);
        ASSERT_TRUE(s.open(dir));
        EXPECT_EQ(s.getInt("gameCount"), 5);

        // With the backup damaged too: defaults.
        write(Settings::kFileName, c.text);
        write(Settings::kBackupName, c.text);
        EventLog::instance().clearCaptured();
        ASSERT_TRUE(s.open(dir));
        EXPECT_TRUE(s.values().empty());
        EXPECT_NE(logText().find("defaults"), std::string::npos) << logText();
    }
}

TEST_F(SettingsStore, FlushedHookRunsAfterEachFlushThatReachedTheFolder) {
    Settings& s = Settings::instance();
    int calls = 0;
    s.setFlushed([&] { ++calls; });
    s.openInMemory();
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(calls, 0) << "nothing was written";
    ASSERT_TRUE(s.open(dir));
    s.setInt("n", 2);
    ASSERT_TRUE(s.flush());
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(calls, 2);
    fs::remove_all(dir);  // the folder is gone: the flush fails and the hook stays silent
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(calls, 2);
    s.setFlushed(nullptr);
}

TEST_F(SettingsStore, UnusableFolderIsRefused) {
    write("plain-file", "x");
    EXPECT_FALSE(Settings::instance().open(path("plain-file")));
    EXPECT_FALSE(Settings::instance().open(dir + "/missing"));
    EXPECT_FALSE(Settings::instance().open(""));
}

TEST_F(SettingsStore, WritesAndFlushesAreRecordedInTheEventLog) {
    Settings& s = Settings::instance();
    s.openInMemory();
    s.setBool("sound", true);
    s.setInt("puzzleSceneIdx", 3);
    EXPECT_TRUE(s.flush());
    std::vector<std::string> seen;
    for (const eng::Json& e : EventLog::instance().captured()) {
        if (e["kind"].asString() != "settings") continue;
        eng::Json rest = eng::Json::object();
        for (const auto& [key, value] : e.fields())
            if (key != "t" && key != "kind") rest.set(key, value);
        seen.push_back(rest.dump());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"op":"set","key":"sound","value":true})",
                                              R"({"op":"set","key":"puzzleSceneIdx","value":3})",
                                              R"({"op":"flush"})"}));
    EXPECT_TRUE(fs::is_empty(dir)) << "in memory, nothing is written";
}

// A child writes and flushes in a loop, telling the parent after each flush; it is killed at a random
// moment. The file must then load without falling back and hold the last acknowledged value or the
// one being written, with both keys from the same write.
TEST_F(SettingsStore, WriterKilledMidFlushLeavesOldOrNewContent) {
    std::mt19937 random(12345);
    int previous = 0;  // the value on disk when the round starts
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            EventLog::instance().setCapture(false);
            Settings& s = Settings::instance();
            if (!s.open(dir)) _exit(3);
            for (int i = s.getInt("counter") + 1;; ++i) {
                s.setInt("counter", i);
                s.setBool("odd", i % 2 == 1);
                s.setInt("copy", i);
                if (!s.flush()) _exit(4);
                if (::write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(5);
            }
        }
        close(pipeFds[1]);
        usleep(std::uniform_int_distribution<int>(1000, 30000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed with status " << WEXITSTATUS(status);
        int acknowledged = previous, value;
        while (::read(pipeFds[0], &value, sizeof value) == sizeof value) acknowledged = value;
        close(pipeFds[0]);

        EventLog::instance().clearCaptured();
        Settings& s = Settings::instance();
        ASSERT_TRUE(s.open(dir));
        EXPECT_EQ(logText(), "") << "the file needed no fallback";
        int counter = s.getInt("counter", 0);
        EXPECT_TRUE(counter == acknowledged || counter == acknowledged + 1)
            << "counter " << counter << ", last acknowledged " << acknowledged;
        EXPECT_EQ(s.getInt("copy", 0), counter);
        EXPECT_EQ(s.getBool("odd", false), counter % 2 == 1);
        previous = counter;
    }
}

}  // namespace
