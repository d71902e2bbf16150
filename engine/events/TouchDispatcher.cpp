// Touch dispatch in scene-graph order, per finger, safe against changes made by the listeners.
#include "engine/events/TouchDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/Scene.h"

namespace eng {

TouchListener* TouchDispatcher::add(TouchListener listener, Node* node) {
    if (!node) return nullptr;
    return entries_.add({std::make_unique<TouchListener>(std::move(listener)), node}).listener.get();
}

void TouchDispatcher::remove(TouchListener* listener) {
    entries_.removeIf([&](const Entry& e) { return e.listener.get() == listener; });
    forgetRemoved();
}

void TouchDispatcher::removeAllFor(Node* node) {
    entries_.removeIf([&](const Entry& e) { return e.node == node; });
    forgetRemoved();
}

size_t TouchDispatcher::countFor(const Node* node) const {
    return entries_.countIf([&](const Entry& e) { return e.node == node; });
}

// A listener may be called while it is not removed and its node runs.
const TouchDispatcher::Entry* TouchDispatcher::live(const TouchListener* listener) const {
    const Entry* e = entries_.find([&](const Entry& e) { return e.listener.get() == listener; });
    return e && e->node->isRunning() ? e : nullptr;
}

void TouchDispatcher::dispatch(TouchPhase phase, int id, Vec2 location) {
    if (stage_.isInTransition()) return;
    entries_.hold([&] {
        if (phase == TouchPhase::Began) begin(id, location);
        else follow(phase, id, location);
    });
    forgetRemoved();
}

void TouchDispatcher::begin(int id, Vec2 location) {
    // A finger that begins again without having ended: its old touch is cancelled first.
    if (active_.count(id)) deliver(TouchPhase::Cancelled, id, active_[id].touch.location);
    Scene* scene = stage_.runningScene();
    if (!scene) return;
    std::vector<Node*> order;
    scene->collectInDrawOrder(order);
    std::unordered_map<const Node*, size_t> rank;  // 0: drawn last, asked first
    for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = order.size() - 1 - i;
    std::vector<std::pair<size_t, TouchListener*>> candidates;
    entries_.each([&](const Entry& e) {
        auto it = rank.find(e.node);
        if (it != rank.end() && e.node->isRunning()) candidates.emplace_back(it->second, e.listener.get());
    });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });

    Active active;
    active.touch = {id, location, location, location};
    for (const auto& [ignored, listener] : candidates) {
        if (!live(listener) || !listener->onBegan) continue;
        Touch touch = active.touch;
        if (!listener->onBegan(touch)) continue;
        active.claimants.push_back(listener);
        if (listener->swallow) break;
    }
    if (!active.claimants.empty()) active_[id] = std::move(active);
}

void TouchDispatcher::follow(TouchPhase phase, int id, Vec2 location) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = location;
    deliver(phase, id, location);
}

void TouchDispatcher::deliver(TouchPhase phase, int id, Vec2 location) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    // Work on a copy: a listener may start, end or cancel touches while it is called.
    Active active = it->second;
    active.touch.location = location;
    if (phase != TouchPhase::Moved) active_.erase(it);
    for (TouchListener* listener : active.claimants) {
        if (!live(listener)) continue;
        Touch touch = active.touch;
        const auto& fn = phase == TouchPhase::Moved   ? listener->onMoved
                         : phase == TouchPhase::Ended ? listener->onEnded
                                                      : listener->onCancelled;
        if (fn) fn(touch);
    }
}

void TouchDispatcher::cancelAll() {
    std::vector<int> ids;
    for (const auto& [id, active] : active_) ids.push_back(id);
    entries_.hold([&] {
        for (int id : ids) {
            auto it = active_.find(id);
            if (it != active_.end()) deliver(TouchPhase::Cancelled, id, it->second.touch.location);
        }
    });
    forgetRemoved();
}

void TouchDispatcher::forgetRemoved() {
    if (entries_.walking()) return;
    for (auto& [id, active] : active_) {
        std::erase_if(active.claimants, [&](TouchListener* l) {
            return !entries_.find([&](const Entry& e) { return e.listener.get() == l; });
        });
    }
}

}  // namespace eng
