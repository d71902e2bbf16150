// The node tree: transform, look, identity and ownership of every drawable thing.
//
// Ownership: a parent owns its children. `new` a node, configure it, add it to a parent; from then on
// the tree deletes it. A node that is never added must be deleted by whoever made it. Removing a node
// is safe at any moment, also from inside its own callbacks: it leaves the tree at once and is
// destroyed at the end of the current tick. Destroying a node removes its actions, schedules and touch
// listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scheduler/Schedulable.h"

namespace eng {

class Action;
class Renderer;

class Node : public Schedulable {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Engine kind for the tree dump ("Node", "Sprite", "Layer", ...).
    virtual const char* kind() const { return "Node"; }
    // Dynamic class name without namespace ("firstPuzzle", "Sprite").
    std::string className() const;

    // ---- tree ----
    // Each returns `child`. Without a z the child keeps its own local z-order.
    Node* addChild(Node* child);
    Node* addChild(Node* child, int localZ);
    Node* addChild(Node* child, int localZ, int tag);
    Node* addChild(Node* child, int localZ, const std::string& name);
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();
    Node* parent() const { return parent_; }
    // Children in draw order: by local z, then by order of arrival.
    const std::vector<Node*>& children() const;
    size_t childCount() const;
    // First direct child with this tag / name, or nullptr.
    Node* childByTag(int tag) const;
    Node* childByName(const std::string& name) const;
    // The scene this node is in (nullptr when detached).
    class Scene* scene() const;

    // ---- transform ----
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 position() const { return position_; }
    // Anchor as a fraction of the content size: (0.5, 0.5) is the centre (the default for sprites,
    // labels and buttons; (0, 0) for layers and scenes).
    void setAnchor(Vec2 a);
    Vec2 anchor() const { return anchor_; }
    virtual void setContentSize(Size s);
    Size contentSize() const { return contentSize_; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float sx);
    void setScaleY(float sy);
    float scale() const { return scaleX_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // Degrees, positive turns clockwise.
    void setRotation(float degrees);
    float rotation() const { return rotation_; }

    // ---- look ----
    // Opacity 0..255; it cascades: a node is drawn with the product of its ancestors' opacities.
    virtual void setOpacity(uint8_t opacity);
    uint8_t opacity() const { return opacity_; }
    float displayedOpacity() const;  // 0..1, cascaded
    // Tint multiplied into the node's own content.
    virtual void setColor(Color3B color);
    Color3B color() const { return color_; }
    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // Visible and every ancestor visible.
    bool isVisibleInTree() const;

    // ---- identity ----
    void setLocalZOrder(int z);
    int localZOrder() const { return localZ_; }
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& name() const { return name_; }
    // One integer the game may attach to a node (a piece's index, say).
    void setUserValue(int value) { userValue_ = value; }
    int userValue() const { return userValue_; }

    // ---- geometry ----
    // The content rectangle (0, 0, width, height) in the parent's space, as an axis-aligned box.
    Rect boundingBox() const;
    // Node space -> parent space.
    Affine localTransform() const;
    // Node space -> world (scene) space.
    Affine worldTransform() const;
    Vec2 toWorld(Vec2 local) const;
    Vec2 toLocal(Vec2 world) const;

    // ---- actions (the node's actions tick only while the node is running) ----
    // Takes ownership of `action`; returns it.
    Action* runAction(Action* action);
    // Stops and deletes `action` if it still runs on this node; a finished or unknown one is ignored.
    void stopAction(Action* action);
    void stopAllActions();
    size_t runningActionCount() const;

    // ---- scheduler (callbacks tick only while the node is running) ----
    using ScheduleFn = std::function<void(float dt)>;
    // Calls `fn` every `interval` seconds (0: every frame) until unscheduled. Rescheduling a key
    // replaces its callback and timing.
    void schedule(ScheduleFn fn, float interval, const std::string& key);
    // Calls `fn` (repeat + 1) times, the first after `delay`, then every `interval`.
    void schedule(ScheduleFn fn, float interval, unsigned repeat, float delay, const std::string& key);
    // Calls `fn` once, `delay` seconds from now.
    void scheduleOnce(ScheduleFn fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAll();
    bool isScheduled(const std::string& key) const;

    // ---- lifecycle ----
    // isRunning() (of Schedulable): true while the node is in the running scene's tree and that scene
    // is not paused.
    // Called when the node starts / stops running (enters or leaves the running scene, the scene is
    // paused under a pushed one or resumed). Overrides must call the base.
    virtual void onEnter();
    virtual void onExit();

    // ---- drawing ----
    // Draws this node's own content with the given world transform; the default draws nothing.
    virtual void draw(Renderer& renderer, const Affine& world, float opacity);
    // Draws the subtree: children with negative z, own content, the rest.
    virtual void visit(Renderer& renderer, const Affine& parentWorld, float parentOpacity);
    // Appends this node and its subtree in draw order (the top-most node last).
    void collectInDrawOrder(std::vector<Node*>& out) const;

protected:
    // Called whenever the node's displayed opacity or colour may have changed.
    virtual void onLookChanged() {}
    // Where addChild puts children: this node, or an inner container that holds the content (a
    // scroll view's). Lookups and removal always act on the node's own children.
    virtual Node* childHost() { return this; }

private:
    friend class Director;
    friend class Scene;
    void setRunningRecursive(bool running);
    void sortChildrenIfNeeded() const;
    size_t firstNonNegativeChild() const;  // index into the sorted children
    void detachChild(Node* child);         // hands it to the director's deferred destruction
    void lookChangedRecursive();

    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;  // owned
    mutable bool childrenDirty_ = false;
    uint64_t arrival_ = 0;
    uint64_t nextArrival_ = 0;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool visible_ = true;
    int localZ_ = 0;
    int tag_ = -1;
    std::string name_;
    int userValue_ = 0;
    bool pendingDestroy_ = false;  // detached and queued for destruction at the end of the tick
};

}  // namespace eng
