// The settings store: persistence, the backup kept by flush, recovery from damaged files, special
// files, links and planted names in the folder, several writers on one folder, a read-only folder,
// the event log, and a writer killed mid-flush.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/automation/EventLog.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"
#include "engine/storage/SettingsFormat.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using eng::EventLog;
using eng::Settings;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.empty()) << "no temporary folder";
        engine = std::make_unique<eng::Engine>();
        EventLog::instance().setCapture(true);
    }
    void TearDown() override {
        engine.reset();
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
    support::TempDir temp{"brasslo-settings"};
    const std::string dir = temp.path();
    std::unique_ptr<eng::Engine> engine;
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

// Once a flush returns, the backup holds what the main file holds, so damage to the main file loses
// nothing that was flushed.
TEST_F(SettingsStore, FlushLeavesTheBackupEqualToTheMainFileAndNoTemporaries) {
    Settings& s = Settings::instance();
    ASSERT_TRUE(s.open(dir));
    for (int n = 1; n <= 3; ++n) {
        s.setInt("n", n);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(read(Settings::kBackupName), read(Settings::kFileName));
    }
    s.setBool("kor", true);  // the last change before the damage
    ASSERT_TRUE(s.flush());
    write(Settings::kFileName, "{\"n\": ");
    ASSERT_TRUE(s.open(dir));
    EXPECT_TRUE(s.getBool("kor"));
    EXPECT_EQ(s.getInt("n"), 3);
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

        // A flush now replaces the damaged file, and the backup with it.
        s.setInt("gameCount", 5);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(read(Settings::kBackupName), read(Settings::kFileName));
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

TEST_F(SettingsStore, FlushedHookRunsAfterEachFlushThatReachedTheFolderWithItsChanges) {
    Settings& s = Settings::instance();
    std::vector<std::string> calls;
    s.setFlushed([&](const eng::SettingsValues& changed) { calls.push_back(eng::encodeSettings(changed)); });
    s.openInMemory();
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(calls.empty()) << "nothing was written";
    ASSERT_TRUE(s.open(dir));
    s.setInt("n", 2);
    s.setBool("kor", true);
    ASSERT_TRUE(s.flush());
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(calls, (std::vector<std::string>{"{\"kor\":true,\"n\":2}\n", "{}\n"}));
    fs::remove_all(dir);  // the folder is gone: the flush fails and the hook stays silent
    s.setInt("n", 3);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(calls.size(), 2u);
    s.setFlushed(nullptr);
}

// Another writer changed the file since it was read: a flush writes back only this store's changes,
// merged into what is there, and the other writer's values become this store's too.
TEST_F(SettingsStore, FlushMergesItsChangesIntoWhatAnotherWriterStored) {
    write(Settings::kFileName, "{\"sound\": true, \"kor\": false, \"gameCount\": 3}");
    Settings& s = Settings::instance();
    ASSERT_TRUE(s.open(dir));
    s.setInt("gameCount", 4);
    write(Settings::kFileName, "{\"sound\": false, \"kor\": false, \"gameCount\": 3, \"tutorial\": true}");
    ASSERT_TRUE(s.flush());
    ASSERT_TRUE(s.open(dir));
    EXPECT_EQ(eng::encodeSettings(s.values()), "{\"gameCount\":4,\"kor\":false,\"sound\":false,\"tutorial\":true}\n");
}

// Names planted where temporaries would go (the ones a process id and a counter would give) do not
// stop a flush.
TEST_F(SettingsStore, PlantedTemporaryNamesDoNotStopAFlush) {
    for (int n = 0; n < 1000; ++n)
        for (const char* file : {Settings::kFileName, Settings::kBackupName})
            write((std::string(file) + ".tmp." + std::to_string(getpid()) + "." + std::to_string(n)).c_str(), "");
    Settings& s = Settings::instance();
    ASSERT_TRUE(s.open(dir));
    s.setInt("n", 1);
    EXPECT_TRUE(s.flush()) << logText();
}

TEST_F(SettingsStore, UnusableFolderIsRefused) {
    write("plain-file", "x");
    EXPECT_FALSE(Settings::instance().open(path("plain-file")));
    EXPECT_FALSE(Settings::instance().open(dir + "/missing"));
    EXPECT_FALSE(Settings::instance().open(""));
}

// Checks that run in a child process (it may block, or drop its privileges) and report through the
// exit status; a failed check prints what it saw.
#define CHILD_CHECK(condition)                                \
    do {                                                      \
        if (!(condition)) {                                   \
            std::fprintf(stderr, "failed: %s\n", #condition); \
            std::_Exit(1);                                    \
        }                                                     \
    } while (0)

// A named pipe where a file should be is neither waited on nor read: the store goes on from the
// backup (or defaults), and a flush replaces the pipe with a file.
TEST_F(SettingsStore, NamedPipeIsNotWaitedOn) {
    const std::string good = "{\"kor\": true}";
    auto openWithPipes = [this, &good](bool backupToo) {
        alarm(10);  // a regression blocks in open(); the alarm ends the child instead
        if (backupToo) CHILD_CHECK(mkfifo(path(Settings::kBackupName).c_str(), 0644) == 0);
        else write(Settings::kBackupName, good);
        CHILD_CHECK(mkfifo(path(Settings::kFileName).c_str(), 0644) == 0);
        Settings& s = Settings::instance();
        CHILD_CHECK(s.open(dir));
        CHILD_CHECK(s.getBool("kor") == !backupToo);
        CHILD_CHECK(logText().find("not a regular file") != std::string::npos);
        s.setInt("n", 1);
        CHILD_CHECK(s.flush());
        CHILD_CHECK(fs::is_regular_file(path(Settings::kFileName)));
        std::_Exit(0);
    };
    EXPECT_EXIT(openWithPipes(false), ::testing::ExitedWithCode(0), "");
    fs::remove_all(dir);
    fs::create_directory(dir);
    EXPECT_EXIT(openWithPipes(true), ::testing::ExitedWithCode(0), "");
}

// A link planted where the temporary file used to be is not followed: its target stays as it was.
TEST_F(SettingsStore, FlushNeverWritesThroughALink) {
    const std::string victim = dir + "-victim";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, path("settings.json.tmp"));
    Settings& s = Settings::instance();
    ASSERT_TRUE(s.open(dir));
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "precious");
    EXPECT_TRUE(fs::is_symlink(path("settings.json.tmp")));
    fs::remove(victim);
}

// Two or three games on one folder, each changing its own key: every flush succeeds, the file on disk
// is always whole, and at the end it holds every writer's last value (none undid another's change).
TEST_F(SettingsStore, StoresOnOneFolderLoseNoChange) {
    constexpr int kFlushes = 50;
    for (int count : {2, 3}) {
        SCOPED_TRACE(count);
        fs::remove_all(dir);
        fs::create_directory(dir);
        std::vector<pid_t> writers;
        for (int w = 0; w < count; ++w) {
            writers.push_back(fork());
            ASSERT_GE(writers.back(), 0);
            if (writers.back() == 0) {
                EventLog::instance().setCapture(false);
                Settings& s = Settings::instance();
                if (!s.open(dir)) _exit(100);
                int failures = 0;
                for (int i = 1; i <= kFlushes; ++i) {
                    s.setInt("writer" + std::to_string(w), i);
                    s.setInt("last", w);
                    failures += !s.flush();
                }
                _exit(std::min(failures, 99));
            }
        }
        for (pid_t writer : writers) {
            int status = 0;
            waitpid(writer, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "failed flushes of one writer";
        }
        EventLog::instance().clearCaptured();
        ASSERT_TRUE(Settings::instance().open(dir));
        EXPECT_EQ(logText(), "") << "the file needed no fallback";
        for (int w = 0; w < count; ++w) EXPECT_EQ(Settings::instance().getInt("writer" + std::to_string(w)), kFlushes);
        EXPECT_EQ(read(Settings::kBackupName), read(Settings::kFileName));
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename();
            EXPECT_TRUE(name == Settings::kFileName || name == Settings::kBackupName) << name;
        }
    }
}

// Temporary files of a writer that died mid-flush are removed when the store opens; those of a
// live process (perhaps flushing right now) are left alone.
TEST_F(SettingsStore, OpeningRemovesTemporariesOfDeadWriters) {
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string deadMain = "settings.json.tmp." + std::to_string(dead) + ".3";
    const std::string deadBackup = "settings.json.bak.tmp." + std::to_string(dead) + ".0";
    const std::string live = "settings.json.tmp." + std::to_string(getppid()) + ".7";
    for (const std::string& name : {deadMain, deadBackup, live}) write(name.c_str(), "{}");
    ASSERT_TRUE(Settings::instance().open(dir));
    EXPECT_FALSE(fs::exists(path(deadMain.c_str())));
    EXPECT_FALSE(fs::exists(path(deadBackup.c_str())));
    EXPECT_TRUE(fs::exists(path(live.c_str())));
}

// A read-only data folder: the settings are read, each flush fails and says so once, and the values
// set in this run still read back. Run as an unprivileged user, whom the folder's mode binds.
TEST_F(SettingsStore, ReadOnlyFolderIsReadAndItsFailedFlushesLoggedOnce) {
    write(Settings::kFileName, "{\"kor\": true, \"gameCount\": 4}");
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    ASSERT_EQ(chmod(path(Settings::kFileName).c_str(), 0444), 0);
    auto readOnlyRun = [this] {
        if (geteuid() == 0) CHILD_CHECK(setgid(65534) == 0 && setuid(65534) == 0);
        CHILD_CHECK(::access(dir.c_str(), W_OK) != 0);
        Settings& s = Settings::instance();
        CHILD_CHECK(s.open(dir));
        CHILD_CHECK(s.getBool("kor") && s.getInt("gameCount") == 4);
        for (int i = 5; i < 8; ++i) {
            s.setInt("gameCount", i);
            CHILD_CHECK(!s.flush());
            CHILD_CHECK(s.getInt("gameCount") == i);
        }
        const std::string log = logText();
        CHILD_CHECK(log.find("read-only") != std::string::npos);
        const size_t first = log.find("flush failed");
        CHILD_CHECK(first != std::string::npos && log.find("flush failed", first + 1) == std::string::npos);
        std::_Exit(0);
    };
    EXPECT_EXIT(readOnlyRun(), ::testing::ExitedWithCode(0), "");
    chmod(dir.c_str(), 0700);
    EXPECT_NE(read(Settings::kFileName).find("\"gameCount\": 4"), std::string::npos) << read(Settings::kFileName);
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
    EXPECT_EQ(seen,
              (std::vector<std::string>{R"({"op":"set","key":"sound","value":true})",
                                        R"({"op":"set","key":"puzzleSceneIdx","value":3})", R"({"op":"flush"})"}));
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
