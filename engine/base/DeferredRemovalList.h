// The list behind the scheduler, the action manager and the touch dispatcher: entries may be added
// and removed while it is walked (from the callbacks the walk makes). A removed entry is marked at
// once, so walks skip it from then on, and is destroyed when no walk is under way; an entry added
// during a walk is walked from the next one on. `Entry` has a `bool removed` member that says it is
// marked; its owner may mark it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace eng {

template <class Entry>
class DeferredRemovalList {
public:
    // Appends `entry`; the reference stays valid until it is swept.
    Entry& add(Entry entry) {
        entries_.push_back(std::make_unique<Entry>(std::move(entry)));
        return *entries_.back();
    }
    // Marks the entries `match` takes, calling `onRemove` on each one not marked before.
    template <class Match, class OnRemove>
    void removeIf(Match match, OnRemove onRemove) {
        for (auto& e : entries_)
            if (!e->removed && match(*e)) {
                e->removed = true;
                onRemove(*e);
            }
        sweep();
    }
    template <class Match>
    void removeIf(Match match) {
        removeIf(match, [](Entry&) {});
    }
    template <class Match>
    size_t countIf(Match match) const {
        return std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) { return !e->removed && match(*e); });
    }
    // The first entry not marked that `match` takes; nullptr when none.
    template <class Match>
    const Entry* find(Match match) const {
        for (const auto& e : entries_)
            if (!e->removed && match(*e)) return e.get();
        return nullptr;
    }
    // Calls `fn` on each entry there when the walk begins, while it is not marked.
    template <class Fn>
    void walk(Fn fn) {
        ++walking_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i)
            if (!entries_[i]->removed) fn(*entries_[i]);
        --walking_;
        sweep();
    }
    // The same without changes: for reading the entries.
    template <class Fn>
    void each(Fn fn) const {
        for (const auto& e : entries_)
            if (!e->removed) fn(*e);
    }
    // Keeps marked entries until `fn` is done, as during a walk: for work made of several walks.
    template <class Fn>
    void hold(Fn fn) {
        ++walking_;
        fn();
        --walking_;
        sweep();
    }
    bool walking() const { return walking_ > 0; }

private:
    void sweep() {
        if (walking_ == 0) std::erase_if(entries_, [](const auto& e) { return e->removed; });
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    int walking_ = 0;
};

}  // namespace eng
