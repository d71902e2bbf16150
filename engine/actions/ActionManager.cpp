// Running actions of nodes, safe against changes made from their own steps.
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace eng {

void ActionManager::add(Action* action, Node* target) {
    if (!action) return;
    if (!target) {
        delete action;
        return;
    }
    entries_.push_back(std::make_unique<Entry>(Entry{action, target, false, false}));
}

void ActionManager::discard(Entry& e) {
    if (e.removed) return;
    e.removed = true;
    if (e.started) e.action->stop();
}

void ActionManager::remove(Action* action) {
    for (auto& e : entries_)
        if (e->action == action) discard(*e);
    purge();
}

void ActionManager::removeFor(Action* action, const Node* target) {
    for (auto& e : entries_)
        if (e->action == action && e->target == target) discard(*e);
    purge();
}

void ActionManager::removeAllFor(Node* target) {
    for (auto& e : entries_)
        if (e->target == target) discard(*e);
    purge();
}

size_t ActionManager::countFor(const Node* target) const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return !e->removed && e->target == target; });
}

void ActionManager::tick(double dt) {
    ++ticking_;
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = *entries_[i];
        if (e.removed || !e.target->isRunning()) continue;
        if (!e.started) {
            e.started = true;
            e.action->start(e.target);
        }
        e.action->step(dt);
        if (!e.removed && e.action->isDone()) discard(e);
    }
    --ticking_;
    purge();
}

void ActionManager::purge() {
    if (ticking_ > 0) return;
    std::erase_if(entries_, [](const auto& e) {
        if (!e->removed) return false;
        delete e->action;
        return true;
    });
}

}  // namespace eng
