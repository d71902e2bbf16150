// The director owns time, the scene stack and the engine's shared services.
//
// One tick (`tick`) advances the running scene by dt: schedules and actions of running nodes fire,
// transitions progress; then scene changes requested during the tick take effect (the last replace
// request wins) and removed nodes, actions, schedules and listeners are destroyed. Changes requested
// between ticks (from touches, keys, the launch) take effect at the start of the next tick; the very
// first scene runs at once.
//
// A new scene (a replace or a push) whose pictures the graphics device is still decoding waits for
// them, while the scene before it goes on, for at most kMaxHeldTicks ticks: its first frame then shows
// it whole and waits for nothing. A device that decodes as it draws holds nothing back.
//
// During a transition the incoming scene is the running one; the outgoing scene no longer runs and
// is destroyed (replace) or kept paused beneath (push) when the transition ends.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/Service.h"
#include "engine/base/Types.h"
#include "engine/director/Transition.h"
#include "engine/director/View.h"
#include "engine/events/TouchDispatcher.h"
#include "engine/render/TextCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/NodeServices.h"
#include "engine/scene/Scene.h"

namespace eng {

class Node;
class Scene;
class Renderer;
class Scheduler;
class ActionManager;
class Engine;

// Director::instance(): the director of the live engine. It provides what nodes ask of the engine
// (NodeServices) and where touches go (TouchStage).
class Director final : public Service<Director>, public NodeServices, public TouchStage {
public:
    using Service<Director>::instance;
    using Service<Director>::hasInstance;
    ~Director();

    // ---- view ----
    View* view() const { return view_.get(); }
    void setView(View* view);  // takes ownership
    Size visibleSize() const override;
    Vec2 visibleOrigin() const;

    // ---- scenes (the director owns every scene it is given) ----
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene, Transition transition = Transition::none());
    void pushScene(Scene* scene, Transition transition = Transition::none());
    void popScene();
    // The top of the stack (the incoming scene while a transition runs).
    Scene* runningScene() const override;
    // Bottom first.
    std::vector<Scene*> sceneStack() const;
    bool isInTransition() const override;
    Transition currentTransition() const;

    // Ticks a new scene waits at most for its pictures.
    static constexpr unsigned long long kMaxHeldTicks = 30;

    // ---- time ----
    void setAnimationInterval(double seconds);
    double animationInterval() const { return interval_; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    // Advances one frame by dt seconds; does nothing while animation is stopped.
    void tick(double dt);
    // Virtual seconds ticked since start.
    double time() const { return time_; }
    unsigned long long frameCount() const { return frames_; }

    // ---- drawing ----
    void render(Renderer& renderer);

    // ---- input ----
    TouchDispatcher& touches() { return touches_; }
    // Frame pixels, as a touch screen reports them.
    void handleTouch(TouchPhase phase, int id, Vec2 framePixels);
    void handleKeyReleased(KeyCode key);

    // ---- services ----
    TextureCache& textures() override { return textures_; }
    TextCache& texts() override { return texts_; }
    Scheduler& scheduler() override { return *scheduler_; }
    ActionManager& actions() { return *actions_; }

    // Destroys the scene stack, pending objects and cached textures; keeps the view (tests).
    void reset();

    // Deferred destruction: the node is destroyed at the end of the current tick.
    void destroyLater(Node* node) override;
    void cancelDestroy(Node* node) override;  // a removed node was added again before the end of the tick

    // NodeServices: a node's actions, and what goes with a destroyed node.
    void runAction(Action* action, Node* target) override;
    void stopAction(Action* action, const Node* target) override;
    void stopAllActions(Node* target) override;
    size_t actionCount(const Node* target) const override;
    void forget(Node* node) override;

private:
    friend class Engine;
    Director();
    struct Request;
    // Whether the scene changes asked for wait, this tick, for pictures still on their way.
    bool holdsForPictures();
    void applyRequests();
    void apply(const Request& request);
    void endTransition();
    void destroyPending();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<View> view_;
    TouchDispatcher touches_{*this};
    TextureCache textures_;
    TextCache texts_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    double interval_ = 1.0 / 60;
    bool animating_ = true;
    double time_ = 0;
    double timeCarry_ = 0;  // compensated summation: hours of 1/60 s steps stay exact to print
    unsigned long long frames_ = 0;
};

}  // namespace eng
