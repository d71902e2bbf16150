// Timed callbacks of nodes (through their Schedulable part). Times are compared with a tolerance of
// 1e-6 s so that an interval of 0.5 s stepped at 1/60 s fires on the 30th step. Callbacks may
// schedule and unschedule freely: entries made during a tick start with the next one, removed
// entries are skipped at once and destroyed when the tick is over.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/DeferredRemovalList.h"
#include "engine/base/Time.h"
#include "engine/scheduler/Schedulable.h"

namespace eng {


class Scheduler {
public:
    using Fn = std::function<void(float dt)>;
    // repeat: extra calls after the first (UINT_MAX: for ever). The first call comes `delay` seconds
    // from now, the next ones every `interval` (0: every tick). Replaces a schedule with the same key.
    void schedule(Schedulable* node, Fn fn, double interval, unsigned repeat, double delay,
                  const std::string& key);
    void unschedule(Schedulable* node, const std::string& key);
    void unscheduleAll(Schedulable* node);
    bool isScheduled(const Schedulable* node, const std::string& key) const;
    size_t countFor(const Schedulable* node) const;
    // Advances the schedules of running nodes.
    void tick(double dt);

private:
    struct Entry {
        Schedulable* node;
        std::string key;
        Fn fn;
        double interval, delay, elapsed;
        unsigned remaining;  // calls left after the next one (UINT_MAX: for ever)
        bool first, removed;
    };

    DeferredRemovalList<Entry> entries_;
};

}  // namespace eng
