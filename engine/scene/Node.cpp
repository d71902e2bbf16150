// The node tree: ownership, draw order, transforms, look, lifecycle and the node's timing helpers.
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "engine/base/Log.h"
#include "engine/scene/NodeServices.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace eng {

Node::Node() = default;

Node::~Node() {
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (Node* child : children_) {
        child->parent_ = nullptr;
        delete child;
    }
    if (!NodeServices::hasInstance()) return;  // the engine is gone, and with it every registration
    NodeServices& services = NodeServices::instance();
    if (pendingDestroy_) services.cancelDestroy(this);
    services.forget(this);
}

std::string Node::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// ---- tree ----

Node* Node::addChild(Node* child) {
    if (Node* host = childHost(); host != this) return host->addChild(child);
    if (!child || child == this) return child;
    if (child->parent_) {
        logDebug("addChild: the node already has a parent");
        return child;
    }
    if (child->pendingDestroy_) NodeServices::instance().cancelDestroy(child);
    child->parent_ = this;
    child->arrival_ = nextArrival_++;
    children_.push_back(child);
    childrenDirty_ = true;
    if (running_) child->setRunningRecursive(true);
    return child;
}

Node* Node::addChild(Node* child, int localZ) {
    if (child) child->localZ_ = localZ;
    return addChild(child);
}

Node* Node::addChild(Node* child, int localZ, int tag) {
    if (child) child->tag_ = tag;
    return addChild(child, localZ);
}

Node* Node::addChild(Node* child, int localZ, const std::string& name) {
    if (child) child->name_ = name;
    return addChild(child, localZ);
}

void Node::detachChild(Node* child) {
    child->parent_ = nullptr;
    child->setRunningRecursive(false);
    NodeServices::instance().destroyLater(child);
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    detachChild(child);
}

void Node::removeAllChildren() {
    std::vector<Node*> old;
    old.swap(children_);
    for (Node* child : old) detachChild(child);
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    std::sort(children_.begin(), children_.end(), [](const Node* l, const Node* r) {
        return l->localZ_ != r->localZ_ ? l->localZ_ < r->localZ_ : l->arrival_ < r->arrival_;
    });
    childrenDirty_ = false;
}

const std::vector<Node*>& Node::children() const {
    sortChildrenIfNeeded();
    return children_;
}

size_t Node::childCount() const { return children_.size(); }

Node* Node::childByTag(int tag) const {
    for (Node* child : children())
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::childByName(const std::string& name) const {
    for (Node* child : children())
        if (child->name_ == name) return child;
    return nullptr;
}

Scene* Node::scene() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// ---- transform ----

void Node::setPosition(Vec2 p) { position_ = p; }
void Node::setAnchor(Vec2 a) { anchor_ = a; }
void Node::setContentSize(Size s) { contentSize_ = s; }
void Node::setScale(float s) { scaleX_ = scaleY_ = s; }
void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}
void Node::setScaleX(float sx) { scaleX_ = sx; }
void Node::setScaleY(float sy) { scaleY_ = sy; }
void Node::setRotation(float degrees) { rotation_ = degrees; }

// ---- look ----

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    lookChangedRecursive();
}

float Node::displayedOpacity() const {
    float o = opacity_ / 255.0f;
    for (const Node* p = parent_; p; p = p->parent_) o *= p->opacity_ / 255.0f;
    return o;
}

void Node::setColor(Color3B color) {
    color_ = color;
    lookChangedRecursive();
}

void Node::lookChangedRecursive() {
    onLookChanged();
    for (Node* child : children_) child->lookChangedRecursive();
}

void Node::setVisible(bool visible) { visible_ = visible; }

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

void Node::setLocalZOrder(int z) {
    localZ_ = z;
    if (parent_) {
        arrival_ = parent_->nextArrival_++;
        parent_->childrenDirty_ = true;
    }
}

// ---- geometry ----

Affine Node::localTransform() const {
    // translate(position) * rotate(-rotation) * scale * translate(-anchor * size); clockwise in y-up.
    double radians = rotation_ * std::numbers::pi / 180.0;
    float cs = static_cast<float>(std::cos(radians)), sn = static_cast<float>(std::sin(radians));
    Affine t;
    t.a = cs * scaleX_;
    t.b = -sn * scaleX_;
    t.c = sn * scaleY_;
    t.d = cs * scaleY_;
    float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::worldTransform() const {
    Affine t = localTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->localTransform() * t;
    return t;
}

Rect Node::boundingBox() const { return localTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height)); }

Vec2 Node::toWorld(Vec2 local) const { return worldTransform().apply(local); }
Vec2 Node::toLocal(Vec2 world) const { return worldTransform().inverse().apply(world); }

// ---- actions and schedules ----

Action* Node::runAction(Action* action) {
    NodeServices::instance().runAction(action, this);
    return action;
}

void Node::stopAction(Action* action) { NodeServices::instance().stopAction(action, this); }

void Node::stopAllActions() { NodeServices::instance().stopAllActions(this); }

size_t Node::runningActionCount() const { return NodeServices::instance().actionCount(this); }

void Node::schedule(ScheduleFn fn, float interval, const std::string& key) {
    NodeServices::instance().scheduler().schedule(this, std::move(fn), interval, UINT_MAX, interval, key);
}

void Node::schedule(ScheduleFn fn, float interval, unsigned repeat, float delay, const std::string& key) {
    NodeServices::instance().scheduler().schedule(this, std::move(fn), interval, repeat, delay, key);
}

void Node::scheduleOnce(ScheduleFn fn, float delay, const std::string& key) {
    NodeServices::instance().scheduler().schedule(this, std::move(fn), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) { NodeServices::instance().scheduler().unschedule(this, key); }
void Node::unscheduleAll() { NodeServices::instance().scheduler().unscheduleAll(this); }
bool Node::isScheduled(const std::string& key) const { return NodeServices::instance().scheduler().isScheduled(this, key); }

// ---- lifecycle ----

void Node::setRunningRecursive(bool running) {
    if (running && !running_) onEnter();
    else if (!running && running_) onExit();
}

// Children are walked over a copy: an override may add or remove children while entering or leaving.
void Node::onEnter() {
    running_ = true;
    std::vector<Node*> kids = children_;
    for (Node* child : kids)
        if (child->parent_ == this) child->setRunningRecursive(true);
}

void Node::onExit() {
    std::vector<Node*> kids = children_;
    for (Node* child : kids)
        if (child->parent_ == this) child->setRunningRecursive(false);
    running_ = false;
}

// ---- drawing ----

void Node::draw(Renderer&, const Affine&, float) {}

size_t Node::firstNonNegativeChild() const {
    const auto& kids = children();
    size_t i = 0;
    while (i < kids.size() && kids[i]->localZ_ < 0) ++i;
    return i;
}

void Node::visit(Renderer& renderer, const Affine& parentWorld, float parentOpacity) {
    if (!visible_) return;
    Affine world = parentWorld * localTransform();
    float opacity = parentOpacity * opacity_ / 255.0f;
    const auto& kids = children();
    size_t split = firstNonNegativeChild();
    for (size_t i = 0; i < split; ++i) kids[i]->visit(renderer, world, opacity);
    draw(renderer, world, opacity);
    for (size_t i = split; i < kids.size(); ++i) kids[i]->visit(renderer, world, opacity);
}

void Node::collectInDrawOrder(std::vector<Node*>& out) const {
    const auto& kids = children();
    size_t split = firstNonNegativeChild();
    for (size_t i = 0; i < split; ++i) kids[i]->collectInDrawOrder(out);
    out.push_back(const_cast<Node*>(this));
    for (size_t i = split; i < kids.size(); ++i) kids[i]->collectInDrawOrder(out);
}

}  // namespace eng
