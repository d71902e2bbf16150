// The loading picture: set-up and the check of what has arrived.
#include "app/loadingPicture.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

const eng::Color4B kSpace{29, 24, 56, 255};
const eng::Color4B kIvory{255, 244, 224, 255};
const eng::Color4B kYellow{255, 205, 60, 255};
const eng::Color4B kRed{240, 84, 60, 255};
const eng::Color4F kInk{43 / 255.0f, 35 / 255.0f, 64 / 255.0f, 1};
constexpr float kBarWidth = 600, kBarHeight = 44;
constexpr float kCheckEvery = 0.1f;

eng::LayerColor* box(eng::Color4B colour, float width, float height) {
    auto* layer = new eng::LayerColor;
    layer->initWithColor(colour, {width, height});
    layer->setAnchor({0, 0});
    return layer;
}

}  // namespace

eng::Scene* loadingPicture::createScene(eng::Packages::Need need, std::function<void()> move) {
    auto* scene = new eng::Scene;
    auto* layer = new loadingPicture;
    layer->need = std::move(need);
    layer->move = std::move(move);
    if (layer->init()) scene->addChild(layer);
    else delete layer;
    return scene;
}

bool loadingPicture::init() {
    if (!LayerColor::initWithColor(kSpace)) return false;
    auto& director = eng::Director::instance();
    const eng::Size visible = director.visibleSize();
    const eng::Vec2 middle = director.visibleOrigin() + eng::Vec2(visible.width / 2, visible.height / 2);

    // The hero peeks in from the right, as on the title.
    auto* hero = new eng::Sprite("splash/face.png");
    hero->setAnchor({1, 0.5f});
    hero->setPosition(director.visibleOrigin().x + visible.width, middle.y + 150);
    hero->runAction(
        new eng::RepeatForever(new eng::Sequence({new eng::EaseSineInOut(new eng::MoveBy(0.9, {0, 30})),
                                                  new eng::EaseSineInOut(new eng::MoveBy(0.9, {0, -30}))})));
    addChild(hero, 1);

    const eng::Vec2 bar = middle + eng::Vec2(-kBarWidth / 2, -260);
    auto* track = box(kIvory, kBarWidth, kBarHeight);
    track->setPosition(bar);
    addChild(track, 1);
    fill = box(kYellow, kBarWidth, kBarHeight);
    fill->setPosition(bar);
    fill->setScaleX(0);
    fill->setName("progress");
    addChild(fill, 2);
    auto* outline = new eng::DrawNode(8);
    outline->drawRect(bar, bar + eng::Vec2(kBarWidth, kBarHeight), kInk);
    addChild(outline, 3);

    // Four rising bars, the first red and the others faint: no signal.
    signal = new eng::Node;
    signal->setName("no signal");
    signal->setPosition(middle + eng::Vec2(-70, -440));
    for (int i = 0; i < 4; ++i) {
        auto* step = box(i == 0 ? kRed : kIvory, 26, 30.0f + 26 * i);
        step->setPosition(40.0f * i, 0);
        if (i > 0) step->setOpacity(70);
        signal->addChild(step);
    }
    signal->setVisible(false);
    signal->runAction(new eng::RepeatForever(new eng::Sequence({new eng::FadeTo(0.5, 90), new eng::FadeTo(0.5, 255)})));
    addChild(signal, 1);

    schedule([this](float) { check(); }, kCheckEvery, "loading");
    return true;
}

void loadingPicture::check() {
    const eng::Packages& packages = eng::Packages::instance();
    fill->setScaleX(static_cast<float>(packages.progress(need)));
    signal->setVisible(packages.waitingForNetwork());
    if (moved || !packages.here(need)) return;
    moved = true;
    move();
}
