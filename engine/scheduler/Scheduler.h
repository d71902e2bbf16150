// Timed callbacks of nodes. Times are compared with a tolerance of 1e-6 s so that an interval of
// 0.5 s stepped at 1/60 s fires on the 30th step. Callbacks may schedule and unschedule freely.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Node;

class Scheduler {
public:
    using Fn = std::function<void(float dt)>;
    // repeat: extra calls after the first (UINT_MAX: for ever). Replaces a schedule with the same key.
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
        unsigned remaining;
        bool first, removed;
    };
    std::vector<Entry> entries_;
    int ticking_ = 0;
};

// The running actions of nodes.
class Action;
class ActionManager {
public:
    void add(Action* action, Node* target);  // takes ownership
    void remove(Action* action);             // ignored when unknown
    void removeAllFor(Node* target);
    size_t countFor(const Node* target) const;
    // Steps the actions of running nodes; finished ones are destroyed.
    void tick(double dt);

private:
    struct Entry {
        Action* action;
        Node* target;
        bool removed;
    };
    std::vector<Entry> entries_;
    int ticking_ = 0;
};

}  // namespace eng
