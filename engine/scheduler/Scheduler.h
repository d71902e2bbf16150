// Timed callbacks and running actions of nodes. Times are compared with a tolerance of 1e-6 s so
// that an interval of 0.5 s stepped at 1/60 s fires on the 30th step. Callbacks may schedule,
// unschedule, run and stop freely: entries made during a tick start with the next one, removed
// entries are skipped at once and destroyed when the tick is over.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Node;
class Action;

// Seconds within which two times count as equal.
inline constexpr double kTimeTolerance = 1e-6;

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

// The running actions of nodes. An action starts (takes its target's state as its beginning) on the
// first tick its target is running.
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
        Action* action;
        Node* target;
        bool started, removed;
    };
    void discard(Entry& entry);
    void purge();

    std::vector<std::unique_ptr<Entry>> entries_;
    int ticking_ = 0;
};

}  // namespace eng
