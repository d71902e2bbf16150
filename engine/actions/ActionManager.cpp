// Running actions of nodes, safe against changes made from their own steps.
#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace eng {

void ActionManager::add(Action* action, Node* target) {
    if (!action) return;
    if (!target) {
        delete action;
        return;
    }
    entries_.add(Entry{std::unique_ptr<Action>(action), target, false, false});
}

void ActionManager::stopIfStarted(Entry& e) {
    if (e.started) e.action->stop();
}

void ActionManager::remove(Action* action) {
    entries_.removeIf([&](const Entry& e) { return e.action.get() == action; }, stopIfStarted);
}

void ActionManager::removeFor(Action* action, const Node* target) {
    entries_.removeIf([&](const Entry& e) { return e.action.get() == action && e.target == target; }, stopIfStarted);
}

void ActionManager::removeAllFor(Node* target) {
    entries_.removeIf([&](const Entry& e) { return e.target == target; }, stopIfStarted);
}

size_t ActionManager::countFor(const Node* target) const {
    return entries_.countIf([&](const Entry& e) { return e.target == target; });
}

void ActionManager::tick(double dt) {
    entries_.walk([&](Entry& e) {
        if (!e.target->isRunning()) return;
        if (!e.started) {
            e.started = true;
            e.action->start(e.target);
        }
        e.action->step(dt);
        if (e.removed || !e.action->isDone()) return;
        e.removed = true;
        e.action->stop();
    });
}

}  // namespace eng
