// The story tests' fixture.
#include "tests/game/story_fixture.h"

#include <cmath>
#include <sstream>

#include "app/gameController.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "story/puzzle.h"
#include "story/storyStage.h"

// Carries out the steps the story tests share: it launches the app, swaps in a scene, turns a
// child's moves into driver commands and reads the outcome from the live stage, the game
// controller and the event log. open() has to come first, since it puts the scene on screen and
// sets `entered`.
void StoryTest::open(SceneFactory factory, const LaunchOptions& options) {
    ASSERT_NO_FATAL_FAILURE(launch(options));
    run("frames 1");
    eng::Director::instance().replaceScene(factory());
    run("frames 1");
    entered = now();
    // One frame more, so that a mark() taken now comes after the scene change was logged.
    run("frames 1");
}

// Only the scene's first child is considered, and the cast gives nullptr when that layer is of
// another class.
storyStage* StoryTest::stage() const {
    eng::Scene* scene = eng::Director::instance().runningScene();
    if (!scene || scene->children().empty()) return nullptr;
    return dynamic_cast<storyStage*>(scene->children()[0]);
}

const std::vector<std::unique_ptr<puzzle>>& StoryTest::pieces() const {
    // Static, so the reference returned when no stage is on screen stays valid after the call.
    static const std::vector<std::unique_ptr<puzzle>> none;
    return stage() ? stage()->getPieces() : none;
}

std::string StoryTest::point(eng::Vec2 p) {
    std::ostringstream out;
    out << p.x << " " << p.y;
    return out.str();
}

// The overlay lasts about a second after opening, so 1.1 s outlasts it.
void StoryTest::openDoor() { run("tap 540 960\nwait 1.1"); }

// The drag begins at start(), so the part must still be resting there and the door must be open.
void StoryTest::place(const puzzle& piece) {
    run("drag " + point(piece.start()) + " " + point(piece.getPartnerPuzzle()->position()) + "\nframes 1");
}

void StoryTest::placeAll() {
    const auto& all = pieces();
    for (auto it = all.rbegin(); it != all.rend(); ++it) place(**it);
}

int StoryTest::placed() const { return gameController::getInstance()->getPuzzleCount(); }

std::vector<std::string> StoryTest::hostCalls(double since) const {
    std::vector<std::string> out;
    for (const eng::Json& e : events("host", since)) {
        std::string line = e["method"].asString();
        for (const eng::Json& arg : e["args"].items()) line += " " + arg.dump();
        out.push_back(line);
    }
    return out;
}

std::vector<double> StoryTest::endings(double since) const {
    std::vector<double> out;
    for (const eng::Json& e : events("log", since))
        if (e["text"].asString() == "Ending!") out.push_back(e["t"].asNumber());
    return out;
}

eng::Json StoryTest::node(const NodeTest& test) const {
    const eng::Json layer = screen();
    const eng::Json* found = find(layer, test);
    // `found` points into the local `layer`, so the node is copied before that goes away.
    return found ? *found : eng::Json();
}

eng::Json StoryTest::popUp() const {
    return node([](const eng::Json& n) { return n["type"].asString() == "Layout" && find(n, image("replay.png")); });
}

eng::Json StoryTest::nodeAt(const std::string& name, eng::Vec2 position) const {
    return node([&](const eng::Json& n) {
        return n["image"].asString() == name && std::fabs(n["position"][0].asNumber() - position.x) < 1e-3 &&
               std::fabs(n["position"][1].asNumber() - position.y) < 1e-3;
    });
}
