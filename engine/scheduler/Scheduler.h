// Timed callbacks of nodes. Times are compared with a tolerance of 1e-6 s so that an interval of
// 0.5 s stepped at 1/60 s fires on the 30th step. Callbacks may schedule and unschedule freely:
// entries made during a tick start with the next one, removed entries are skipped at once and
// destroyed when the tick is over.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Time.h"

namespace eng {

class Node;

class Scheduler {
public:
    using Fn = std::function<void(float dt)>;
    // repeat: extra calls after the first (UINT_MAX: for ever). The first call comes `delay` seconds
    // from now, the next ones every `interval` (0: every tick). Replaces a schedule with the same key.
    void schedule(Node* node, Fn fn, double interval, unsigned repeat, double delay, const std::string& key);
    void unschedule(Node* node, const std::string& key);
    void unscheduleAll(Node* node);
    bool isScheduled(const Node* node, const std::string& key) const;
    size_t countFor(const Node* node) const;
    // Advances the schedules of running nodes.
    void tick(double dt);

private:
    struct Entry {
        Node* node;
        std::string key;
        Fn fn;
        double interval, delay, elapsed;
        unsigned remaining;  // calls left after the next one (UINT_MAX: for ever)
        bool first, removed;
    };
    void purge();

    std::vector<std::unique_ptr<Entry>> entries_;
    int ticking_ = 0;
};

}  // namespace eng
