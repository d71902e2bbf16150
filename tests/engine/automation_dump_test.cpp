// The tree and settings dumps: the field set and order automation reads, world boxes, draw order,
// the fields of each engine kind, and the transition in progress.
#include <gtest/gtest.h>

#include "engine/automation/Dump.h"
#include "engine/director/Director.h"
#include "engine/events/TouchDispatcher.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "fakes/FakePlatform.h"

using eng::Json;

// A game-like layer class, named the way the game names its screens.
class treeProbe : public eng::LayerColor {};

namespace {

std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.fields()) out.push_back(key);
    return out;
}

// The first node of this type in the subtree, depth first.
const Json* findType(const Json& node, const std::string& type) {
    if (node["type"].asString() == type) return &node;
    for (const Json& child : node["children"].items())
        if (const Json* found = findType(child, type)) return found;
    return nullptr;
}

class TreeDump : public ::testing::Test {
protected:
    TreeDump() : engine({540, 960}) {
        eng::Director::instance().view()->setDesignResolution(1080, 1920, eng::ResolutionPolicy::ShowAll);
        engine.graphics.addImage("robot.png", 40, 20);
        engine.graphics.addImage("btn.png", 100, 50);
        engine.graphics.addImage("btn_p.png", 100, 50);
        engine.graphics.addImage("fire.png", 8, 8);
    }
    ~TreeDump() override { eng::Settings::instance().close(); }
    fakes::FakeEngine engine;
};

TEST_F(TreeDump, SceneStackWithEveryFieldInOrder) {
    auto* scene = new eng::Scene;
    auto* layer = new treeProbe;
    layer->initWithColor({10, 20, 30, 255});
    layer->setName("probe");
    scene->addChild(layer);
    auto* sprite = new eng::Sprite("robot.png");
    sprite->setPosition(100, 200);
    sprite->setRotation(90);
    sprite->setTag(7);
    layer->addChild(sprite, 2);
    auto* behind = new eng::Node;
    behind->setName("behind");
    layer->addChild(behind, -1);
    eng::TouchListener listener;
    listener.onBegan = [](eng::Touch&) { return true; };
    eng::Director::instance().touches().add(listener, sprite);
    eng::Director::instance().runWithScene(scene);
    engine.frames(1);

    Json tree = eng::dumpTree(1.5);
    EXPECT_EQ(keys(tree), (std::vector<std::string>{"time", "frame", "design", "policy", "visibleSize", "visibleOrigin",
                                                    "transition", "scenes"}));
    EXPECT_EQ(tree["time"].dump(), "1.5");
    EXPECT_EQ(tree["frame"].dump(), "[540,960]");
    EXPECT_EQ(tree["design"].dump(), "[1080,1920]");
    EXPECT_EQ(tree["policy"].asString(), "show-all");
    EXPECT_EQ(tree["visibleSize"].dump(), "[1080,1920]");
    EXPECT_EQ(tree["visibleOrigin"].dump(), "[0,0]");
    EXPECT_TRUE(tree["transition"].isNull());
    ASSERT_EQ(tree["scenes"].size(), 1u);

    const Json& sceneJson = tree["scenes"][0];
    EXPECT_EQ(sceneJson["type"].asString(), "Scene");
    const Json& layerJson = sceneJson["children"][0];
    EXPECT_EQ(layerJson["type"].asString(), "LayerColor");
    EXPECT_EQ(layerJson["class"].asString(), "treeProbe");
    EXPECT_EQ(layerJson["name"].asString(), "probe");
    EXPECT_EQ(layerJson["color"].dump(), "[10,20,30]");
    ASSERT_EQ(layerJson["children"].size(), 2u);
    EXPECT_EQ(layerJson["children"][0]["name"].asString(), "behind") << "children in draw order";

    const Json& spriteJson = layerJson["children"][1];
    EXPECT_EQ(keys(spriteJson),
              (std::vector<std::string>{"type",    "class",     "name",     "tag",     "z",     "position", "anchor",
                                        "size",    "scale",     "rotation", "opacity", "color", "visible",  "running",
                                        "actions", "listeners", "box",      "image",   "rect",  "children"}));
    EXPECT_EQ(spriteJson["tag"].dump(), "7");
    EXPECT_EQ(spriteJson["z"].dump(), "2");
    EXPECT_EQ(spriteJson["position"].dump(), "[100,200]");
    EXPECT_EQ(spriteJson["anchor"].dump(), "[0.5,0.5]");
    EXPECT_EQ(spriteJson["size"].dump(), "[40,20]");
    EXPECT_EQ(spriteJson["rotation"].dump(), "90");
    EXPECT_EQ(spriteJson["running"].dump(), "true");
    EXPECT_EQ(spriteJson["listeners"].dump(), "1");
    EXPECT_EQ(spriteJson["box"].dump(), "[90,180,20,40]") << "turned a quarter: 20 wide, 40 high, same centre";
    EXPECT_EQ(spriteJson["image"].asString(), "robot.png");
    EXPECT_EQ(spriteJson["rect"].dump(), "[0,0,40,20]");
}

TEST_F(TreeDump, KindsAddTheirOwnFields) {
    auto* scene = new eng::Scene;
    auto* button = new eng::Button("btn.png", "btn_p.png");
    button->setTitleText("Go");
    button->setEnabled(false);
    scene->addChild(button);
    auto* label = eng::Label::withSystemFont("Hello\nWorld", "Arial", 30);
    label->setAlignment(eng::TextAlign::Center);
    scene->addChild(label);
    auto* scroll = new eng::ScrollView;
    scroll->setContentSize({100, 100});
    scroll->setInnerContainerSize({100, 400});
    scene->addChild(scroll);
    auto* fire = new eng::ParticleSystem(eng::ParticlePreset::Fire);
    fire->setTexture("fire.png");
    fire->setTotalParticles(33);
    scene->addChild(fire);
    scene->addChild(new eng::DrawNode(3));
    eng::Director::instance().runWithScene(scene);
    engine.frames(1);
    const Json tree = eng::dumpTree(0);
    const Json& root = tree["scenes"][0];

    const Json* b = findType(root, "Button");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((*b)["image"].asString(), "btn.png");
    EXPECT_EQ((*b)["pressed"].asString(), "btn_p.png");
    EXPECT_EQ((*b)["disabled"].asString(), "");
    EXPECT_EQ((*b)["title"].asString(), "Go");
    EXPECT_EQ((*b)["enabled"].dump(), "false");
    EXPECT_NE((*b).find("touchEnabled"), nullptr);

    const Json* l = findType(root, "Label");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ((*l)["text"].asString(), "Hello\nWorld");
    EXPECT_EQ((*l)["font"].asString(), "Arial");
    EXPECT_EQ((*l)["fontSize"].dump(), "30");
    EXPECT_EQ((*l)["alignment"].asString(), "center");

    const Json* s = findType(root, "ScrollView");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ((*s)["innerSize"].dump(), "[100,400]");
    EXPECT_EQ((*s)["scrollPercent"].dump(), "0");

    const Json* p = findType(root, "ParticleSystem");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((*p)["image"].asString(), "fire.png");
    EXPECT_EQ((*p)["particles"]["preset"].asString(), "fire");
    EXPECT_EQ((*p)["particles"]["totalParticles"].dump(), "33");
    EXPECT_NE((*p)["particles"].find("gravity"), nullptr);

    const Json* d = findType(root, "DrawNode");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ((*d)["lineWidth"].dump(), "3");
}

TEST_F(TreeDump, TransitionInProgressAndExactFit) {
    eng::Director& director = eng::Director::instance();
    director.view()->setDesignResolution(1080, 1920, eng::ResolutionPolicy::ExactFit);
    director.runWithScene(new eng::Scene);
    engine.frames(1);
    director.replaceScene(new eng::Scene, eng::Transition::slideFromRight(0.5));
    engine.frames(2);
    Json tree = eng::dumpTree(0);
    EXPECT_EQ(tree["policy"].asString(), "exact-fit");
    EXPECT_EQ(tree["transition"].dump(), R"({"kind":"slideFromRight","duration":0.5})");
    engine.frames(30);
    EXPECT_TRUE(eng::dumpTree(0)["transition"].isNull());
}

TEST_F(TreeDump, SettingsAsJsonBooleansAndNumbers) {
    eng::Settings& settings = eng::Settings::instance();
    settings.openInMemory();
    settings.setBool("sound", true);
    settings.setInt("gameCount", 6);
    settings.setBool("kor", false);
    EXPECT_EQ(eng::dumpSettings().dump(), R"({"gameCount":6,"kor":false,"sound":true})");
}

}  // namespace
