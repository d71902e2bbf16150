// The story tests' fixture: a fresh installation launched headless, a story stage (or the ending) put
// on screen at once, and the moves a child makes there: opening the door, dragging parts.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "story/stageTables.h"
#include "tests/game/GameTest.h"

class puzzle;
class storyStage;

class StoryTest : public GameTest {
public:
    using SceneFactory = eng::Scene* (*)();

protected:
    // Launches (the intro writes the first-start defaults), then replaces the intro by `factory`'s
    // scene without a transition; `entered` is the virtual time the new scene started running (one
    // frame before the call returns).
    void open(SceneFactory factory, const LaunchOptions& options = {});
    // The running scene's stage layer (nullptr when the screen is no story stage).
    storyStage* stage() const;
    const std::vector<std::unique_ptr<puzzle>>& pieces() const;
    // Taps the middle of the screen and waits until the door has gone.
    void openDoor();
    // Taps away stage one's tutorial panel (shown on a fresh installation).
    void dismissTutorial() { run("tap 540 960\nframes 1"); }
    // Drags a part from its start onto its target through the driver.
    void place(const puzzle& piece);
    // Places every part, later ones first (they lie on top where parts overlap).
    void placeAll();
    int placed() const;
    double now() const { return host->virtualTime(); }
    // A moment just before the next event: events at the current virtual time count as after it.
    double mark() const { return now() - 1e-6; }
    // The class of the running screen's layer.
    std::string screenClass() const { return screen()["class"].asString(); }
    // Java calls after `since` as "method args" ("requestSceneEventFirebase 4", "showInterstitial").
    std::vector<std::string> hostCalls(double since = -1) const;
    // Times of the "Ending!" log line after `since`.
    std::vector<double> endings(double since) const;
    // A copy of the first node of the running screen that passes `test` (null when none does).
    eng::Json node(const NodeTest& test) const;
    // The result pop-up's node.
    eng::Json popUp() const;
    // The tree node of a sprite of this stage (found by its image and position).
    eng::Json nodeAt(const std::string& image, eng::Vec2 position) const;
    static std::string point(eng::Vec2 p);
    // Where a stage table puts a picture on the phone screen (centre 540, 960): a piece's target or
    // a fixed part's place, and a piece's resting point.
    static eng::Vec2 onPhone(eng::Vec2 fromCentre) { return eng::Vec2(540, 960) + fromCentre; }
    static eng::Vec2 restingOnPhone(const partPlace& p) {
        return eng::Vec2(540 + p.start.offset.x, (p.start.fromCentre ? 960 : 0) + p.start.offset.y);
    }

    double entered = 0;
};
