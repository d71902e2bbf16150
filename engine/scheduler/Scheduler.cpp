// Timed callbacks of nodes, safe against changes made from their own callbacks.
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <climits>

namespace eng {

void Scheduler::schedule(Schedulable* node, Fn fn, double interval, unsigned repeat, double delay,
                         const std::string& key) {
    if (!node || !fn) return;
    unschedule(node, key);
    entries_.add(
        Entry{node, key, std::move(fn), std::max(0.0, interval), std::max(0.0, delay), 0, repeat, true, false});
}

void Scheduler::unschedule(Schedulable* node, const std::string& key) {
    entries_.removeIf([&](const Entry& e) { return e.node == node && e.key == key; });
}

void Scheduler::unscheduleAll(Schedulable* node) {
    entries_.removeIf([&](const Entry& e) { return e.node == node; });
}

bool Scheduler::isScheduled(const Schedulable* node, const std::string& key) const {
    return entries_.find([&](const Entry& e) { return e.node == node && e.key == key; }) != nullptr;
}

size_t Scheduler::countFor(const Schedulable* node) const {
    return entries_.countIf([&](const Entry& e) { return e.node == node; });
}

void Scheduler::tick(double dt) {
    entries_.walk([&](Entry& e) {
        if (!e.node->isRunning()) return;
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
    });
}

}  // namespace eng
