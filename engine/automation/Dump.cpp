// The tree and settings dumps, in the shape automation scripts and tests read.
#include "engine/automation/Dump.h"

#include "engine/director/Director.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Texture.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace eng {

namespace {

Json pair(float a, float b) { return Json::array({Json(a), Json(b)}); }

Json pair(Vec2 v) { return pair(v.x, v.y); }

Json pair(Size s) { return pair(s.width, s.height); }

Json rect(const Rect& r) {
    return Json::array({Json(r.origin.x), Json(r.origin.y), Json(r.size.width), Json(r.size.height)});
}

Json color(Color3B c) { return Json::array({Json(c.r), Json(c.g), Json(c.b)}); }

Json color(Color4B c) { return Json::array({Json(c.r), Json(c.g), Json(c.b), Json(c.a)}); }

Json color(Color4F c) { return Json::array({Json(c.r), Json(c.g), Json(c.b), Json(c.a)}); }

const char* alignName(TextAlign align) {
    switch (align) {
        case TextAlign::Left: return "left";
        case TextAlign::Center: return "center";
        case TextAlign::Right: return "right";
    }
    return "";
}

Json particleSettings(const ParticleSystem& system) {
    const ParticleSettings& s = system.settings();
    return Json::object({
        {"preset", ParticleSystem::presetName(system.preset())},
        {"duration", s.duration},
        {"totalParticles", s.totalParticles},
        {"emissionRate", s.emissionRate},
        {"life", s.life},
        {"lifeVar", s.lifeVar},
        {"angle", s.angle},
        {"angleVar", s.angleVar},
        {"speed", s.speed},
        {"speedVar", s.speedVar},
        {"gravity", pair(s.gravity)},
        {"positionVar", pair(s.positionVar)},
        {"startSize", s.startSize},
        {"startSizeVar", s.startSizeVar},
        {"endSize", s.endSize},
        {"startSpin", s.startSpin},
        {"startSpinVar", s.startSpinVar},
        {"endSpin", s.endSpin},
        {"endSpinVar", s.endSpinVar},
        {"startColor", color(s.startColor)},
        {"startColorVar", color(s.startColorVar)},
        {"endColor", color(s.endColor)},
        {"endColorVar", color(s.endColorVar)},
        {"radialAccel", s.radialAccel},
        {"radialAccelVar", s.radialAccelVar},
        {"tangentialAccel", s.tangentialAccel},
        {"tangentialAccelVar", s.tangentialAccelVar},
        {"additive", s.additive},
        {"active", system.isActive()},
        {"count", static_cast<int>(system.particleCount())},
    });
}

// The fields that only some kinds of node have.
void addKindFields(const Node& node, Json& out) {
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        out.set("image", sprite->imageName());
        out.set("rect", rect(sprite->textureRect()));
    }
    if (const auto* label = dynamic_cast<const Label*>(&node)) {
        out.set("text", label->text());
        out.set("font", label->font());
        out.set("fontSize", label->fontSize());
        out.set("textColor", color(label->textColor()));
        out.set("alignment", alignName(label->alignment()));
        if (label->outlineWidth() > 0) {
            out.set("outlineColor", color(label->outlineColor()));
            out.set("outlineWidth", label->outlineWidth());
        }
    }
    if (const auto* widget = dynamic_cast<const Widget*>(&node)) {
        out.set("enabled", widget->isEnabled());
        out.set("touchEnabled", widget->isTouchEnabled());
    }
    if (const auto* button = dynamic_cast<const Button*>(&node)) {
        out.set("image", button->normalImage());
        out.set("pressed", button->pressedImage());
        out.set("disabled", button->disabledImage());
        out.set("title", button->titleText());
    }
    if (const auto* layout = dynamic_cast<const Layout*>(&node);
        layout && layout->backgroundColorType() == Layout::Background::Solid) {
        out.set("backgroundColor", color(layout->backgroundColor()));
        out.set("backgroundOpacity", layout->backgroundColorOpacity());
    }
    if (const auto* scroll = dynamic_cast<const ScrollView*>(&node)) {
        out.set("innerSize", pair(scroll->innerContainerSize()));
        out.set("scrollPercent", scroll->scrollPercent());
        out.set("direction", scroll->direction() == ScrollView::Direction::Vertical ? "vertical" : "horizontal");
    }
    if (const auto* draw = dynamic_cast<const DrawNode*>(&node)) out.set("lineWidth", draw->lineWidth());
    if (const auto* particles = dynamic_cast<const ParticleSystem*>(&node)) {
        out.set("image", particles->texture() ? particles->texture()->name() : std::string());
        out.set("particles", particleSettings(*particles));
    }
}

}  // namespace

Json dumpNode(const Node& node) {
    Director& director = Director::instance();
    Json children = Json::array();
    for (const Node* child : node.children()) children.push(dumpNode(*child));
    Json out = Json::object({
        {"type", node.kind()},
        {"class", node.className()},
        {"name", node.name()},
        {"tag", node.tag()},
        {"z", node.localZOrder()},
        {"position", pair(node.position())},
        {"anchor", pair(node.anchor())},
        {"size", pair(node.contentSize())},
        {"scale", pair(node.scaleX(), node.scaleY())},
        {"rotation", node.rotation()},
        {"opacity", node.opacity()},
        {"color", color(node.color())},
        {"visible", node.isVisible()},
        {"running", node.isRunning()},
        {"actions", static_cast<int>(node.runningActionCount())},
        {"listeners", static_cast<int>(director.touches().countFor(&node))},
        {"box", rect(node.worldTransform().apply(Rect(0, 0, node.contentSize().width, node.contentSize().height)))},
    });
    addKindFields(node, out);
    out.set("children", std::move(children));
    return out;
}

Json dumpTree(double time) {
    Director& director = Director::instance();
    const View* view = director.view();
    Json transition;
    if (director.isInTransition()) {
        Transition t = director.currentTransition();
        transition = Json::object({{"kind", t.name()}, {"duration", t.duration}});
    }
    Json scenes = Json::array();
    for (const Scene* scene : director.sceneStack()) scenes.push(dumpNode(*scene));
    Size frame = view ? view->frameSize() : Size();
    Size design = view ? view->designSize() : Size();
    const char* policy = view && view->policy() == ResolutionPolicy::ExactFit ? "exact-fit" : "show-all";
    return Json::object({
        {"time", time},
        {"frame", pair(frame)},
        {"design", pair(design)},
        {"policy", policy},
        {"visibleSize", pair(director.visibleSize())},
        {"visibleOrigin", pair(director.visibleOrigin())},
        {"transition", transition},
        {"scenes", scenes},
    });
}

Json dumpSettings() {
    Json out = Json::object();
    for (const auto& [key, value] : Settings::instance().values()) {
        if (const bool* b = std::get_if<bool>(&value)) out.set(key, Json(*b));
        else out.set(key, Json(std::get<int>(value)));
    }
    return out;
}

}  // namespace eng
