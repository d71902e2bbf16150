// The engine object: what it keeps lives as long as it does and goes after its scenes; a new engine
// starts with fresh services; the host bridge without a Java VM fails, logs once and records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/automation/EventLog.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/platform/HostBridge.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Settings.h"

namespace {

// A game-side object kept by the engine; records what happens to it.
struct Kept {
    static inline std::vector<std::string> log;
    explicit Kept(std::string name) : name(std::move(name)) {}
    ~Kept() { log.push_back(name + " gone"); }
    std::string name;
};
struct OtherKept : Kept {
    using Kept::Kept;
};

// A node in the running scene: its destruction notes whether the kept objects were still there.
struct Watcher : eng::Node {
    ~Watcher() override { Kept::log.push_back(Kept::log.empty() ? "scene gone, kept alive" : "scene gone late"); }
};

TEST(Engine, KeepsOneObjectPerTypeUntilItGoesAfterItsScenesLastMadeFirst) {
    Kept::log.clear();
    {
        eng::Engine engine;
        Kept* first = engine.keep<Kept>([] { return new Kept("first"); });
        EXPECT_EQ(engine.keep<Kept>([] { return new Kept("second"); }), first) << "made once";
        engine.keep<OtherKept>([] { return new OtherKept("other"); });
        auto* scene = new eng::Scene;
        scene->addChild(new Watcher);
        engine.director().runWithScene(scene);
        EXPECT_TRUE(Kept::log.empty());
    }
    EXPECT_EQ(Kept::log, (std::vector<std::string>{"scene gone, kept alive", "other gone", "first gone"}));

    eng::Engine next;
    EXPECT_EQ(next.keep<Kept>([] { return new Kept("fresh"); })->name, "fresh") << "a new engine makes its own";
}

TEST(Engine, ANewEngineStartsWithFreshServices) {
    std::vector<int> draws[2];
    std::vector<std::string> logs[2];
    for (int run = 0; run < 2; ++run) {
        eng::Engine engine;
        engine.events().setCapture(true);
        EXPECT_FALSE(engine.settings().getBool("kor", false)) << "run " << run;
        engine.settings().setBool("kor", true);
        engine.director().tick(1.0 / 60);
        EXPECT_DOUBLE_EQ(engine.director().time(), 1.0 / 60);
        for (int i = 0; i < 3; ++i) draws[run].push_back(eng::randomInt(0, 1000000));
        eng::logOnce("missing.png", "missing.png is missing");
        for (const eng::Json& e : engine.events().captured())
            if (e["kind"].asString() == "log") logs[run].push_back(e["text"].asString());
    }
    EXPECT_EQ(draws[0], draws[1]) << "the random source starts from the same seed";
    EXPECT_EQ(logs[1], std::vector<std::string>{"missing.png is missing"}) << "logged once per engine";
}

struct RecordingBridge : eng::HostBridge {
    bool callStaticVoidMethod(const std::string& className, const std::string& methodName, const std::string&,
                              std::initializer_list<int> args) override {
        calls.push_back(className + "." + methodName + " " + std::to_string(args.size()));
        return true;
    }
    std::vector<std::string> calls;
};

TEST(HostBridge, WithoutOneInstalledCallsFailAreLoggedOncePerMethodAndRecorded) {
    eng::Engine engine;
    engine.events().setCapture(true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(eng::hostBridge().callStaticVoidMethod("org/x/Host", "show", "()V", {}));
        EXPECT_FALSE(eng::hostBridge().callStaticVoidMethod("org/x/Host", "level", "(I)V", {3}));
    }
    std::vector<std::string> logs, hosts;
    for (const eng::Json& e : engine.events().captured()) {
        if (e["kind"].asString() == "log") logs.push_back(e["text"].asString());
        if (e["kind"].asString() == "host") hosts.push_back(e.dump());
    }
    EXPECT_EQ(logs.size(), 2u);
    ASSERT_EQ(hosts.size(), 4u);
    EXPECT_EQ(hosts[1], R"({"t":0,"kind":"host","class":"org/x/Host","method":"level","signature":"(I)V",)"
                        R"("args":[3],"found":false})");
}

TEST(HostBridge, TheInstalledBridgeTakesTheCalls) {
    RecordingBridge bridge;
    eng::Platform platform;
    platform.hostBridge = &bridge;
    eng::Engine engine(platform);
    EXPECT_TRUE(eng::hostBridge().callStaticVoidMethod("org/x/Host", "level", "(I)V", {4}));
    EXPECT_EQ(bridge.calls, std::vector<std::string>{"org/x/Host.level 1"});
}

}  // namespace
