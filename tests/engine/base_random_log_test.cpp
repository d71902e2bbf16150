// The random source and the logs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "engine/automation/EventLog.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "tests/engine/fakes/FakePlatform.h"

TEST(Random, SameSeedSameSequence) {
    eng::seedRandom(42);
    std::vector<double> first;
    for (int i = 0; i < 20; ++i) first.push_back(eng::randomInt(0, 1000) + eng::randomReal(0, 1));
    // Both functions draw from the one seeded source, so the second run must make the same draws
    // per round as the first. Equal draws give identical doubles, which allows an exact
    // comparison.
    eng::seedRandom(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(eng::randomInt(0, 1000) + eng::randomReal(0, 1), first[i]);
}

TEST(Random, IntegersCoverTheClosedRangeRealsStayBelowTheTop) {
    eng::seedRandom(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = eng::randomInt(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen.insert(v);
        double r = eng::randomReal(0.25, 0.5);
        ASSERT_GE(r, 0.25);
        ASSERT_LT(r, 0.5);
    }
    // With 2000 draws over five values, a missing one means that an end of the range is out of
    // reach, not bad luck.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(eng::randomInt(3, 3), 3);
    // An empty range has nothing below its top, so the bound itself comes back.
    EXPECT_EQ(eng::randomReal(1, 1), 1);
}

TEST(Log, LinesBecomeEventsTaggedOrNot) {
    // The fixture turns on the log's capture, so it has to exist before the first line is logged.
    fakes::FakeEngine engine;
    eng::logDebug("iPad");
    eng::logTagged("main", "native entry");
    eng::logOnce("k1", "first");
    // The key decides, not the text: k1 was already used, so four calls leave three events.
    eng::logOnce("k1", "second");
    auto logs = engine.events("log");
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].dump(), R"({"t":0,"kind":"log","text":"iPad"})");
    EXPECT_EQ(logs[1].dump(), R"({"t":0,"kind":"log","text":"native entry","tag":"main"})");
    EXPECT_EQ(logs[2]["text"].asString(), "first");
}

TEST(EventLog, WritesJsonLinesStampedWithDirectorTime) {
    fakes::FakeEngine engine;
    std::string path = ::testing::TempDir() + "events_test.jsonl";
    ASSERT_TRUE(eng::EventLog::instance().open(path));
    engine.frames(30);
    eng::EventLog::instance().record("audio", {{"op", "effect"}, {"file", "a.mp3"}});
    // The file is closed before it is read, so the check does not depend on when buffered output
    // is written.
    eng::EventLog::instance().close();
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, R"({"t":0.5,"kind":"audio","op":"effect","file":"a.mp3"})");
    EXPECT_FALSE(std::getline(in, line));
    std::remove(path.c_str());
}

TEST(EventLog, TimeOfLongRunsPrintsAsTheFramesStandFor) {
    fakes::FakeEngine engine;
    engine.frames(1068);
    eng::logDebug("17.8 s");
    // 1068 frames are 17.8 s, and the rest bring the total to 216,000 frames, or 3600 s. 1/60 has
    // no exact binary form, so the printed time must not show accumulated rounding.
    engine.frames(60 * 3600 - 1068);
    eng::logDebug("an hour");
    auto logs = engine.events("log");
    EXPECT_EQ(logs[0]["t"].dump(), "17.8");
    EXPECT_EQ(logs[1]["t"].dump(), "3600");
}
