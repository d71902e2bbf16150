// Timed callbacks of nodes, safe against changes made from their own callbacks.
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <climits>

#include "engine/scene/Node.h"

namespace eng {

void Scheduler::schedule(Node* node, Fn fn, double interval, unsigned repeat, double delay, const std::string& key) {
    if (!node || !fn) return;
    unschedule(node, key);
    entries_.push_back(std::make_unique<Entry>(
        Entry{node, key, std::move(fn), std::max(0.0, interval), std::max(0.0, delay), 0, repeat, true, false}));
}

void Scheduler::unschedule(Node* node, const std::string& key) {
    for (auto& e : entries_)
        if (e->node == node && e->key == key) e->removed = true;
    purge();
}

void Scheduler::unscheduleAll(Node* node) {
    for (auto& e : entries_)
        if (e->node == node) e->removed = true;
    purge();
}

bool Scheduler::isScheduled(const Node* node, const std::string& key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return !e->removed && e->node == node && e->key == key; });
}

size_t Scheduler::countFor(const Node* node) const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return !e->removed && e->node == node; });
}

void Scheduler::tick(double dt) {
    ++ticking_;
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = *entries_[i];
        if (e.removed || !e.node->isRunning()) continue;
        e.elapsed += dt;
        bool fired = false;
        // Long ticks may owe several calls; a zero wait gives at most one call a tick.
        while (!e.removed && e.node->isRunning()) {
            double due = e.first ? e.delay : e.interval;
            if (due <= 0 && fired) break;
            if (e.elapsed + kTimeTolerance < due) break;
            float arg = static_cast<float>(due > 0 ? due : dt);
            e.elapsed = due > 0 ? e.elapsed - due : 0;
            e.first = false;
            fired = true;
            if (e.remaining == 0) e.removed = true;
            else if (e.remaining != UINT_MAX) --e.remaining;
            e.fn(arg);
        }
    }
    --ticking_;
    purge();
}

void Scheduler::purge() {
    if (ticking_ > 0) return;
    std::erase_if(entries_, [](const auto& e) { return e->removed; });
}

}  // namespace eng
