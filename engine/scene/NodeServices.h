// What nodes ask of the engine around them, provided by the director: the scheduler, pictures by
// file name, rasterised texts, the visible size, their running actions, destruction at the end of the tick, and
// forgetting a node's actions, schedules and touch listeners when it is destroyed. Through it the
// scene graph needs nothing of the modules built on it.
#pragma once

#include <cstddef>

#include "engine/base/Service.h"
#include "engine/base/Types.h"

namespace eng {

class Action;
class Node;
class Scheduler;
class TextCache;
class TextureCache;

class NodeServices : public Service<NodeServices> {
public:
    virtual Scheduler& scheduler() = 0;
    virtual TextureCache& textures() = 0;
    // Rasterised texts, by text and style.
    virtual TextCache& texts() = 0;
    virtual Size visibleSize() const = 0;
    // A node's actions: run (owned from then on), stopped and counted.
    virtual void runAction(Action* action, Node* target) = 0;
    virtual void stopAction(Action* action, const Node* target) = 0;
    virtual void stopAllActions(Node* target) = 0;
    virtual size_t actionCount(const Node* target) const = 0;
    // Deferred destruction: the node is destroyed at the end of the current tick, unless it is
    // added again before then.
    virtual void destroyLater(Node* node) = 0;
    virtual void cancelDestroy(Node* node) = 0;
    // A node being destroyed: its actions, schedules and touch listeners go with it.
    virtual void forget(Node* node) = 0;

protected:
    NodeServices() = default;
    ~NodeServices() = default;
};

}  // namespace eng
