// The shared fixture of the game's behaviour tests: the real game launched headless in-process on a
// fresh data folder, driven by automation commands, observed through the tree, the event log and the
// settings store.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/base/Json.h"
#include "engine/host/HeadlessHost.h"
#include "tests/support/TempDir.h"

struct LaunchOptions {
    eng::Size frame{1080, 1920};
    eng::Language language = eng::Language::English;
    uint64_t seed = 1;
    std::string assets = {};  // the asset tree; empty: the built one
};

class GameTest : public ::testing::Test {
protected:
    using NodeTest = std::function<bool(const eng::Json&)>;

    ~GameTest() override;

    // Starts the host on this test's data folder; the game is not launched yet.
    void startHost(const LaunchOptions& options = {});
    // The native entry and the launch, as the host activity does it.
    void launchGame();
    // Both of the above.
    void launch(const LaunchOptions& options = {});
    // A copy of the built asset tree (its files linked, not copied) lacking the files named, for the
    // test to write damaged ones in their place; its root. Each call starts the copy afresh.
    std::filesystem::path assetsWithout(const std::vector<std::string>& files) const;
    // Automation commands (one a line); a script error fails the test.
    void run(const std::string& commands);
    // Frames until `seconds` of virtual time since launch have passed.
    void runUntil(double seconds);

    eng::Json tree() const;
    // The layer of the running scene (the game's screen object).
    eng::Json screen() const;
    // Captured events of one kind, in order, optionally only those after virtual time `since`.
    std::vector<eng::Json> events(const std::string& kind, double since = -1) const;
    // Scene events after `since` as "op class transition duration" ("replace secondPuzzle fade 0.5").
    std::vector<std::string> sceneChanges(double since) const;
    // Audio events as "op file" strings ("effect sound/door.mp3", "stopMusic").
    std::vector<std::string> audio(double since = -1) const;
    // Debug log texts, in order.
    std::vector<std::string> logs() const;
    void clearEvents();

    // Depth first, the node itself included. The results point into `root`, which must outlive them.
    static const eng::Json* find(const eng::Json& root, const NodeTest& test);
    static std::vector<const eng::Json*> findAll(const eng::Json& root, const NodeTest& test);
    static const eng::Json* find(eng::Json&& root, const NodeTest& test) = delete;
    static std::vector<const eng::Json*> findAll(eng::Json&& root, const NodeTest& test) = delete;
    // A copy of the first match in the running screen (null when there is none).
    eng::Json onScreen(const NodeTest& test) const;
    // Node tests by image (buttons: their normal image), class, text.
    static NodeTest image(const std::string& name);
    static NodeTest text(const std::string& text);
    // The centre of a node's world box.
    static eng::Vec2 centre(const eng::Json& node);
    static eng::Vec2 vec(const eng::Json& pair) { return {float(pair[0].asNumber()), float(pair[1].asNumber())}; }

    // Presses (down, one frame) / releases (up, one frame) at a point in design units.
    void press(eng::Vec2 at);
    void release(eng::Vec2 at);
    void tap(eng::Vec2 at);

    support::TempDir data{"brasslo-game"};
    const std::filesystem::path dataDir = data.path();
    std::unique_ptr<eng::Host> host;
};
