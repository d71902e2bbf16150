// The automation driver against a recording host: what each command does, in order, with design
// units turned into frame pixels; errors that name the line; comments; quit.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/automation/Driver.h"
#include "engine/director/Director.h"
#include "fakes/FakePlatform.h"

using eng::Driver;
using eng::TouchPhase;

namespace {

class RecordingHost : public eng::DriverHost {
public:
    bool runFrame() override {
        trace.push_back("frame");
        return ++frames < closeAfter;
    }
    void touch(TouchPhase phase, int id, eng::Vec2 p) override {
        static const char* names[] = {"down", "move", "up", "cancel"};
        std::ostringstream s;
        s << names[static_cast<int>(phase)] << " " << p.x << "," << p.y << " #" << id;
        trace.push_back(s.str());
    }
    void keyBack() override { trace.push_back("back"); }
    void enterBackground() override { trace.push_back("background"); }
    void enterForeground() override { trace.push_back("foreground"); }
    bool saveShot(const std::string& path, std::string& why) override {
        trace.push_back("shot " + path);
        if (path == "/unwritable.png") why = "refused";
        return path != "/unwritable.png";
    }
    double virtualTime() const override { return frames / 60.0; }

    std::vector<std::string> trace;
    long frames = 0;
    long closeAfter = 1L << 40;
};

// A 540 x 960 frame under a 1080 x 1920 design: design (x, y) is frame (x / 2, 960 - y / 2).
class AutomationDriver : public ::testing::Test {
protected:
    AutomationDriver() : engine({540, 960}) {
        eng::Director::instance().view()->setDesignResolution(1080, 1920, eng::ResolutionPolicy::ShowAll);
    }
    Driver::Status run(const std::string& script) {
        std::istringstream in(script);
        return driver.runScript(in, "test.script");
    }
    fakes::FakeEngine engine;
    RecordingHost host;
    Driver driver{host};
};

TEST_F(AutomationDriver, CommandsBecomeFramesAndEventsInOrder) {
    const struct {
        const char* script;
        std::vector<std::string> trace;
    } cases[] = {
        {"tap 100 200", {"down 50,860 #0", "frame", "up 50,860 #0"}},
        {"down 0 0 3\nmove 1080 1920 3\nup 540 960 3\ncancel 2 4",
         {"down 0,960 #3", "move 540,0 #3", "up 270,480 #3", "cancel 1,958 #0"}},
        {"drag 0 0 120 0 0.05",
         {"down 0,960 #0", "frame", "move 20,960 #0", "frame", "move 40,960 #0", "frame", "move 60,960 #0", "frame",
          "up 60,960 #0"}},
        {"frames 2\nkey back\nbackground\nforeground", {"frame", "frame", "back", "background", "foreground"}},
        {"# a comment\n\n   \nframes 1   # trailing comment\r\n", {"frame"}},
        {"shot out.png\nquit\nframes 5", {"shot out.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        host.trace.clear();
        Driver::Status status = run(c.script);
        EXPECT_NE(status, Driver::Status::Error) << driver.error();
        EXPECT_EQ(host.trace, c.trace);
    }
}

TEST_F(AutomationDriver, WaitRunsWholeFramesOfTheVirtualClock) {
    EXPECT_EQ(run("wait 0.5"), Driver::Status::Ok);
    EXPECT_EQ(host.frames, 30);
    EXPECT_EQ(run("wait 17.8\nwait 0"), Driver::Status::Ok);
    EXPECT_EQ(host.frames, 30 + 1068);
    EXPECT_EQ(run("drag 0 0 10 10"), Driver::Status::Ok) << "0.3 s by default";
    EXPECT_EQ(host.frames, 30 + 1068 + 19);
}

TEST_F(AutomationDriver, BadLinesStopTheRunAndNameTheLine) {
    // clang-format off
    const char* bad[] = {"jump 1 2",  "wait",         "wait -1",      "wait 1s",  "wait nan", "frames 1.5",
                         "frames -2", "tap 1",        "tap 1 2 3",    "down 1 2 -3", "move x 2", "drag 1 2 3",
                         "drag 0 0 1 1 -1", "key home", "key",        "background now", "quit now", "shot",
                         "tree",      "settings a b", "shot /unwritable.png", "tree /no/such/folder/tree.json",
                         "tree /dev/full", "wait 3600.01", "wait 1e15", "wait 1e18", "frames 216001",
                         "frames 1000000000000000", "drag 0 0 1 1 1e300", "drag 0 0 1 1 3601"};
    // clang-format on
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        host.trace.clear();
        EXPECT_EQ(run(std::string("frames 1\n# fine so far\n") + line + "\nframes 1"), Driver::Status::Error);
        EXPECT_EQ(driver.error().rfind("test.script:3: ", 0), 0u) << driver.error();
        EXPECT_NE(driver.error().find(line), std::string::npos) << driver.error();
        EXPECT_EQ(std::count(host.trace.begin(), host.trace.end(), "frame"), 1)
            << "the lines before ran, the line after did not";
    }
}

// A line's control bytes, a NUL among them, are escaped in the error, which shows the whole line.
TEST_F(AutomationDriver, ErrorsShowControlBytesEscaped) {
    const struct {
        std::string line;
        const char* shown;
    } cases[] = {
        {std::string("jump\x1b[2J", 8), "unknown command \"jump\\x1b[2J\" in \"jump\\x1b[2J\""},
        {std::string("tap 1\0 2 tail", 13), "tap needs X Y in \"tap 1\\x00 2 tail\""},
        {"wait \x07\x7f", "wait needs seconds from 0 to 3600 in \"wait \\x07\\x7f\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(run(c.line), Driver::Status::Error);
        EXPECT_EQ(driver.error(), std::string("test.script:1: ") + c.shown);
    }
}

TEST_F(AutomationDriver, LongestDurationsAreAccepted) {
    EXPECT_EQ(run("wait 3600\nframes 216000\ndrag 0 0 1 1 3600"), Driver::Status::Ok) << driver.error();
    EXPECT_EQ(host.frames, 3 * 216000 + 1);
}

// A script without line ends (a device, a binary file) is refused at the limit, not read for ever.
TEST_F(AutomationDriver, OverlongLineIsAScriptErrorNamingTheLine) {
    const std::string longest(Driver::kMaxLineLength, ' ');
    EXPECT_EQ(run("frames 1\n" + longest + "\nframes 1"), Driver::Status::Ok) << driver.error();
    EXPECT_EQ(host.frames, 2);
    EXPECT_EQ(run("frames 1\n#" + longest + "\nframes 1"), Driver::Status::Error);
    EXPECT_EQ(driver.error().rfind("test.script:2: a line is longer than 4096 characters", 0), 0u) << driver.error();
    EXPECT_EQ(host.frames, 3);
}

TEST_F(AutomationDriver, AClosingHostEndsTheScriptLikeQuit) {
    host.closeAfter = 3;
    EXPECT_EQ(run("wait 10\nframes 1"), Driver::Status::Quit);
    EXPECT_EQ(host.frames, 3);
}

}  // namespace
