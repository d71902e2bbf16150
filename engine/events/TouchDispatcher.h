// Offers touches to the listeners of the running scene in scene-graph order: the node drawn on top is
// asked first (listeners of one node in the order they were added). Several fingers are tracked by
// id. Listeners of nodes that are not running receive nothing; visibility is the listener's own
// business. Adding or removing listeners from inside a callback is safe.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/base/DeferredRemovalList.h"
#include "engine/events/Touch.h"

namespace eng {

class Scene;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Where touches go (the director): the running scene, and whether a transition runs (touches are
// then ignored).
class TouchStage {
public:
    virtual Scene* runningScene() const = 0;
    virtual bool isInTransition() const = 0;

protected:
    ~TouchStage() = default;
};

class TouchDispatcher {
public:
    explicit TouchDispatcher(const TouchStage& stage) : stage_(stage) {}

    // Binds a listener to `node` with scene-graph priority; the dispatcher owns it. Returns it.
    TouchListener* add(TouchListener listener, Node* node);
    void remove(TouchListener* listener);
    // Removes every listener bound to `node` (not those of its children).
    void removeAllFor(Node* node);
    size_t countFor(const Node* node) const;

    // One touch event in design units; ignored while a transition runs.
    void dispatch(TouchPhase phase, int id, Vec2 location);
    // Cancels every touch in progress (scene change, app to background).
    void cancelAll();

private:
    struct Entry {
        std::unique_ptr<TouchListener> listener;
        Node* node;
        bool removed = false;
    };
    struct Active {
        Touch touch;
        std::vector<TouchListener*> claimants;
    };
    const Entry* live(const TouchListener* listener) const;
    void begin(int id, Vec2 location);
    void follow(TouchPhase phase, int id, Vec2 location);
    void deliver(TouchPhase phase, int id, Vec2 location);
    // Touches in progress forget the listeners that are gone, unless a dispatch is under way.
    void forgetRemoved();

    const TouchStage& stage_;
    DeferredRemovalList<Entry> entries_;
    std::map<int, Active> active_;
};

}  // namespace eng
