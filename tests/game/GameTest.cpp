// The shared fixture of the game's behaviour tests.
#include "tests/game/GameTest.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/NativeEntry.h"
#include "engine/automation/EventLog.h"

GameTest::~GameTest() { host.reset(); }

void GameTest::startHost(const LaunchOptions& options) {
    ASSERT_FALSE(dataDir.empty()) << "no temporary data folder";
    eng::HostOptions hostOptions;
    hostOptions.frameSize = options.frame;
    hostOptions.language = options.language;
    hostOptions.dataDir = dataDir.string();
    hostOptions.assetsDir = options.assets.empty() ? std::string(BRASSLO_TEST_ASSETS) : options.assets;
    hostOptions.seed = options.seed;
    hostOptions.captureEvents = true;
    host = std::make_unique<eng::HeadlessHost>(hostOptions);
    ASSERT_TRUE(host->start()) << host->error();
}

void GameTest::launchGame() {
    // The native entry runs once per engine: a second launch on the same host keeps its application object.
    if (!eng::Application::instance()) nativeEntry();
    ASSERT_TRUE(host->launch()) << host->error();
}

void GameTest::launch(const LaunchOptions& options) {
    ASSERT_NO_FATAL_FAILURE(startHost(options));
    ASSERT_NO_FATAL_FAILURE(launchGame());
}

std::filesystem::path GameTest::assetsWithout(const std::vector<std::string>& files) const {
    namespace fs = std::filesystem;
    const fs::path built = BRASSLO_TEST_ASSETS, root = dataDir / "assets";
    fs::remove_all(root);
    fs::create_directories(root);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(built)) {
        const fs::path relative = fs::relative(entry.path(), built);
        if (entry.is_directory()) fs::create_directories(root / relative);
        else if (std::find(files.begin(), files.end(), relative.generic_string()) == files.end())
            fs::create_symlink(entry.path(), root / relative);
    }
    return root;
}

void GameTest::run(const std::string& commands) { ASSERT_TRUE(host->run(commands)) << host->error(); }

void GameTest::runUntil(double seconds) {
    while (host->virtualTime() + 1e-9 < seconds) ASSERT_TRUE(host->runFrame());
}

eng::Json GameTest::tree() const { return host->tree(); }

eng::Json GameTest::screen() const {
    const eng::Json t = tree();
    const eng::Json& scenes = t["scenes"];
    return scenes[scenes.size() - 1]["children"][0];
}

std::vector<eng::Json> GameTest::events(const std::string& kind, double since) const {
    std::vector<eng::Json> out;
    for (const eng::Json& event : eng::EventLog::instance().captured())
        if (event["kind"].asString() == kind && event["t"].asNumber() > since) out.push_back(event);
    return out;
}

std::vector<std::string> GameTest::sceneChanges(double since) const {
    std::vector<std::string> out;
    for (const eng::Json& e : events("scene", since)) {
        std::ostringstream line;
        line << e["op"].asString() << " " << e["to"].asString() << " " << e["transition"].asString() << " "
             << e["duration"].asNumber();
        out.push_back(line.str());
    }
    return out;
}

std::vector<std::string> GameTest::audio(double since) const {
    std::vector<std::string> out;
    for (const eng::Json& event : events("audio", since)) {
        std::string line = event["op"].asString();
        if (event.find("file")) line += " " + event["file"].asString();
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> GameTest::logs() const {
    std::vector<std::string> out;
    for (const eng::Json& event : events("log")) out.push_back(event["text"].asString());
    return out;
}

void GameTest::clearEvents() { eng::EventLog::instance().clearCaptured(); }

const eng::Json* GameTest::find(const eng::Json& root, const NodeTest& test) {
    if (test(root)) return &root;
    for (const eng::Json& child : root["children"].items())
        if (const eng::Json* found = find(child, test)) return found;
    return nullptr;
}

std::vector<const eng::Json*> GameTest::findAll(const eng::Json& root, const NodeTest& test) {
    std::vector<const eng::Json*> out;
    if (test(root)) out.push_back(&root);
    for (const eng::Json& child : root["children"].items())
        for (const eng::Json* found : findAll(child, test)) out.push_back(found);
    return out;
}

eng::Json GameTest::onScreen(const NodeTest& test) const {
    const eng::Json layer = screen();
    const eng::Json* found = find(layer, test);
    return found ? *found : eng::Json();
}

GameTest::NodeTest GameTest::image(const std::string& name) {
    return [name](const eng::Json& node) { return node["image"].asString() == name; };
}

GameTest::NodeTest GameTest::text(const std::string& text) {
    return [text](const eng::Json& node) { return node["text"].asString() == text; };
}

eng::Vec2 GameTest::centre(const eng::Json& node) {
    const eng::Json& box = node["box"];
    return {float(box[0].asNumber() + box[2].asNumber() / 2), float(box[1].asNumber() + box[3].asNumber() / 2)};
}

namespace {
std::string point(const char* command, eng::Vec2 at) {
    std::ostringstream out;
    out << command << " " << at.x << " " << at.y << "\nframes 1\n";
    return out.str();
}
}  // namespace

void GameTest::press(eng::Vec2 at) { run(point("down", at)); }

void GameTest::release(eng::Vec2 at) { run(point("up", at)); }

void GameTest::tap(eng::Vec2 at) {
    press(at);
    release(at);
}
