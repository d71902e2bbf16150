// The running actions of nodes. An action starts (takes its target's state as its beginning) on the
// first tick its target is running. Actions may run and stop actions freely from their steps: entries
// made during a tick start with the next one, removed entries are skipped at once and destroyed when
// the tick is over.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/actions/Action.h"
#include "engine/base/DeferredRemovalList.h"

namespace eng {

class Node;

class ActionManager {
public:
    void add(Action* action, Node* target);              // takes ownership
    void remove(Action* action);                         // ignored when unknown
    void removeFor(Action* action, const Node* target);  // only if it runs on `target`
    void removeAllFor(Node* target);
    size_t countFor(const Node* target) const;
    // Steps the actions of running nodes; finished ones are destroyed.
    void tick(double dt);

private:
    struct Entry {
        std::unique_ptr<Action> action;
        Node* target;
        bool started, removed;
    };
    // A removed entry's action is stopped if it started.
    static void stopIfStarted(Entry& entry);

    DeferredRemovalList<Entry> entries_;
};

}  // namespace eng
