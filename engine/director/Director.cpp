// The director: the scene stack and its transitions, the tick, deferred destruction and input entry.
#include "engine/director/Director.h"

#include <algorithm>
#include <optional>

#include "engine/actions/ActionManager.h"
#include "engine/base/EventSink.h"
#include "engine/base/Log.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace eng {

struct Director::Request {
    enum class Op { Replace, Push, Pop } op;
    Scene* scene;
    Transition transition;
};

struct Director::Impl {
    std::vector<Scene*> stack;      // bottom first
    std::vector<Request> requests;  // scene changes waiting for the end of the tick
    // The transition in progress.
    bool inTransition = false;
    Transition transition;
    double elapsed = 0;
    Scene* outgoing = nullptr;
    bool destroyOutgoing = false;
    std::vector<Node*> doomed;  // destroyed at the end of the tick
    int ticking = 0;
    std::optional<unsigned long long> heldSince;  // the frame a new scene began to wait for its pictures
};

Director::Director()
    : impl_(std::make_unique<Impl>()),
      scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()) {}

// The scenes go first: their nodes still reach the director while they are destroyed.
Director::~Director() {
    reset();
    view_.reset();
}

// ---- view ----

void Director::setView(View* view) { view_.reset(view); }

Size Director::visibleSize() const { return view_ ? view_->visibleSize() : platform().frameSize; }

Vec2 Director::visibleOrigin() const { return view_ ? view_->visibleOrigin() : Vec2(); }

// ---- scenes ----

namespace {
void logScene(const char* op, Scene* scene, const Transition& transition) {
    Node* shown = scene;
    for (Node* child : scene->children()) {
        if (dynamic_cast<Layer*>(child)) {
            shown = child;
            break;
        }
    }
    double duration = transition.kind == Transition::Kind::None ? 0 : transition.duration;
    recordEvent("scene",
                {{"op", op}, {"to", shown->className()}, {"transition", transition.name()}, {"duration", duration}});
}

bool isInstant(const Transition& t) { return t.kind == Transition::Kind::None || t.duration <= 0; }
}  // namespace

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    Impl& s = *impl_;
    if (s.stack.empty() && s.requests.empty() && s.ticking == 0) {
        s.stack.push_back(scene);
        logScene("run", scene, Transition::none());
        scene->setRunningRecursive(true);
        return;
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene, Transition transition) {
    if (!scene) return;
    auto& requests = impl_->requests;
    // The last replace of a tick wins; the scenes of the earlier ones never run.
    if (!requests.empty() && requests.back().op == Request::Op::Replace) {
        destroyLater(requests.back().scene);
        requests.pop_back();
    }
    requests.push_back({Request::Op::Replace, scene, transition});
}

void Director::pushScene(Scene* scene, Transition transition) {
    if (scene) impl_->requests.push_back({Request::Op::Push, scene, transition});
}

void Director::popScene() { impl_->requests.push_back({Request::Op::Pop, nullptr, Transition::none()}); }

Scene* Director::runningScene() const { return impl_->stack.empty() ? nullptr : impl_->stack.back(); }

std::vector<Scene*> Director::sceneStack() const { return impl_->stack; }

bool Director::isInTransition() const { return impl_->inTransition; }

Transition Director::currentTransition() const { return impl_->inTransition ? impl_->transition : Transition::none(); }

bool Director::holdsForPictures() {
    Impl& s = *impl_;
    const bool newScene = std::any_of(s.requests.begin(), s.requests.end(),
                                      [](const Request& r) { return r.op != Request::Op::Pop; });
    const GraphicsDevice* device = platform().graphics;
    if (!newScene || !device || !device->decoding()) {
        s.heldSince.reset();
        return false;
    }
    if (!s.heldSince) s.heldSince = frames_;
    if (frames_ - *s.heldSince < kMaxHeldTicks) return true;
    s.heldSince.reset();
    return false;
}

void Director::applyRequests() {
    Impl& s = *impl_;
    if (holdsForPictures()) return;
    while (!s.requests.empty()) {
        std::vector<Request> batch;
        batch.swap(s.requests);
        for (const Request& r : batch) apply(r);
    }
}

void Director::apply(const Request& r) {
    Impl& s = *impl_;
    using Op = Request::Op;
    if (r.op == Op::Pop && s.stack.size() < 2) {
        logDebug("popScene: no scene beneath to return to");
        return;
    }
    endTransition();
    touches_.cancelAll();
    Scene* old = s.stack.empty() ? nullptr : s.stack.back();
    if (old) old->setRunningRecursive(false);
    if (r.op == Op::Pop) {
        s.stack.pop_back();
        destroyLater(old);
        Scene* below = s.stack.back();
        logScene("pop", below, Transition::none());
        below->setRunningRecursive(true);
        return;
    }
    if (r.op == Op::Push || !old) s.stack.push_back(r.scene);
    else s.stack.back() = r.scene;
    logScene(!old ? "run" : r.op == Op::Push ? "push" : "replace", r.scene, r.transition);
    r.scene->setRunningRecursive(true);
    if (!old) return;
    bool destroy = r.op == Op::Replace;
    if (isInstant(r.transition)) {
        if (destroy) destroyLater(old);
        return;
    }
    s.inTransition = true;
    s.transition = r.transition;
    s.elapsed = 0;
    s.outgoing = old;
    s.destroyOutgoing = destroy;
}

void Director::endTransition() {
    Impl& s = *impl_;
    if (!s.inTransition) return;
    s.inTransition = false;
    if (s.destroyOutgoing) destroyLater(s.outgoing);
    s.outgoing = nullptr;
}

// ---- time ----

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0) interval_ = seconds;
}

void Director::stopAnimation() {
    animating_ = false;
    recordEvent("director", {{"op", "stopAnimation"}});
}

void Director::startAnimation() {
    animating_ = true;
    recordEvent("director", {{"op", "startAnimation"}});
}

void Director::tick(double dt) {
    if (!animating_) return;
    Impl& s = *impl_;
    ++s.ticking;
    applyRequests();
    double step = dt - timeCarry_;
    double sum = time_ + step;
    timeCarry_ = (sum - time_) - step;
    time_ = sum;
    ++frames_;
    scheduler_->tick(dt);
    actions_->tick(dt);
    if (s.inTransition) {
        s.elapsed += dt;
        if (s.elapsed + kTimeTolerance >= s.transition.duration) endTransition();
    }
    applyRequests();
    destroyPending();
    --s.ticking;
}

// ---- drawing ----

void Director::render(Renderer& renderer) {
    Impl& s = *impl_;
    renderer.beginFrame({0, 0, 0, 255}, view_ ? view_->designToFrameTransform() : Affine::identity(),
                        view_ ? view_->frameSize() : Size());
    Scene* top = runningScene();
    if (s.inTransition) {
        float p = static_cast<float>(std::clamp(s.elapsed / s.transition.duration, 0.0, 1.0));
        Size size = visibleSize();
        Vec2 origin = visibleOrigin();
        Vec2 from;
        switch (s.transition.kind) {
            case Transition::Kind::Fade: {
                // Through black: the old scene darkens over the first half, the new one brightens.
                (p < 0.5f ? s.outgoing : top)->visit(renderer, Affine::identity(), 1);
                float black = p < 0.5f ? p * 2 : (1 - p) * 2;
                renderer.drawSolid(Rect(origin.x, origin.y, size.width, size.height), Affine::identity(),
                                   {0, 0, 0, static_cast<uint8_t>(black * 255 + 0.5f)});
                break;
            }
            case Transition::Kind::SlideFromTop: from = {0, size.height}; break;
            case Transition::Kind::SlideFromBottom: from = {0, -size.height}; break;
            case Transition::Kind::SlideFromLeft: from = {-size.width, 0}; break;
            case Transition::Kind::SlideFromRight: from = {size.width, 0}; break;
            case Transition::Kind::None: break;
        }
        if (s.transition.kind != Transition::Kind::Fade) {
            s.outgoing->visit(renderer, Affine::identity(), 1);
            Affine shift;
            shift.tx = from.x * (1 - p);
            shift.ty = from.y * (1 - p);
            top->visit(renderer, shift, 1);
        }
    } else if (top) {
        top->visit(renderer, Affine::identity(), 1);
    }
    renderer.endFrame();
}

// ---- input ----

void Director::handleTouch(TouchPhase phase, int id, Vec2 framePixels) {
    Vec2 design =
        view_ ? view_->frameToDesign(framePixels) : Vec2(framePixels.x, platform().frameSize.height - framePixels.y);
    touches_.dispatch(phase, id, design);
}

void Director::handleKeyReleased(KeyCode key) {
    Scene* top = runningScene();
    if (!top || isInTransition()) return;
    std::vector<Node*> nodes;
    top->collectInDrawOrder(nodes);
    for (Node* node : nodes) {
        auto* layer = dynamic_cast<Layer*>(node);
        if (layer && layer->isRunning() && layer->isKeyboardEnabled()) layer->onKeyReleased(key);
    }
}

// ---- destruction ----

void Director::destroyLater(Node* node) {
    if (!node || node->pendingDestroy_) return;
    node->pendingDestroy_ = true;
    impl_->doomed.push_back(node);
}

void Director::runAction(Action* action, Node* target) { actions_->add(action, target); }

void Director::stopAction(Action* action, const Node* target) { actions_->removeFor(action, target); }

void Director::stopAllActions(Node* target) { actions_->removeAllFor(target); }

size_t Director::actionCount(const Node* target) const { return actions_->countFor(target); }

void Director::forget(Node* node) {
    actions_->removeAllFor(node);
    scheduler_->unscheduleAll(node);
    touches_.removeAllFor(node);
}

void Director::cancelDestroy(Node* node) {
    auto& doomed = impl_->doomed;
    doomed.erase(std::remove(doomed.begin(), doomed.end(), node), doomed.end());
    node->pendingDestroy_ = false;
}

void Director::destroyPending() {
    auto& doomed = impl_->doomed;
    bool sceneGone = false;
    while (!doomed.empty()) {
        std::vector<Node*> batch;
        batch.swap(doomed);
        for (Node* node : batch) {
            node->pendingDestroy_ = false;
            sceneGone = sceneGone || dynamic_cast<Scene*>(node);
            delete node;
        }
    }
    // A screen that goes takes its pictures along: memory holds only what the live scenes show (and
    // the texts kept for the screens built again).
    if (!sceneGone) return;
    textures_.removeUnused();
    texts_.trim();
}

void Director::reset() {
    Impl& s = *impl_;
    s.inTransition = false;
    if (s.destroyOutgoing) destroyLater(s.outgoing);
    s.outgoing = nullptr;
    for (const Request& r : s.requests) destroyLater(r.scene);
    s.requests.clear();
    s.heldSince.reset();
    for (auto it = s.stack.rbegin(); it != s.stack.rend(); ++it) {
        (*it)->setRunningRecursive(false);
        destroyLater(*it);
    }
    s.stack.clear();
    destroyPending();
    textures_.clear();
    texts_.clear();
    interval_ = 1.0 / 60;
    animating_ = true;
    time_ = 0;
    timeCarry_ = 0;
    frames_ = 0;
}

}  // namespace eng
