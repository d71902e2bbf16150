// A running scene with one full-screen layer, finger helpers in design units and a recorder of the
// touch events widgets report, shared by the widget tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "tests/engine/fakes/FakePlatform.h"

namespace uitest {

// "B M E C" for began, moved, ended, cancelled, in order.
struct Recorder {
    std::string events;
    eng::Widget::Callback callback() {
        return [this](eng::Widget*, eng::TouchEvent e) {
            if (!events.empty()) events += ' ';
            events += "BMEC"[static_cast<int>(e)];
        };
    }
};

// Not a test itself, so that a table of cases can build one per case.
struct Stage {
    fakes::FakeEngine engine;
    eng::Director& director = eng::Director::instance();
    eng::Layer* layer = new eng::Layer;

    Stage() {
        engine.graphics.addImage("btn.png", 100, 60);
        engine.graphics.addImage("btn_s.png", 100, 60);
        engine.graphics.addImage("btn_d.png", 100, 60);
        layer->init();
        auto* scene = new eng::Scene;
        scene->addChild(layer);
        director.runWithScene(scene);
    }

    void down(eng::Vec2 p, int id = 0) { director.touches().dispatch(eng::TouchPhase::Began, id, p); }
    void move(eng::Vec2 p, int id = 0) { director.touches().dispatch(eng::TouchPhase::Moved, id, p); }
    void up(eng::Vec2 p, int id = 0) { director.touches().dispatch(eng::TouchPhase::Ended, id, p); }
    void cancel(eng::Vec2 p, int id = 0) { director.touches().dispatch(eng::TouchPhase::Cancelled, id, p); }
    void tap(eng::Vec2 p) {
        down(p);
        up(p);
    }
    // Renders one frame into the fake graphics device.
    void render() {
        eng::Renderer renderer(engine.graphics);
        director.render(renderer);
    }
};

struct UiTest : ::testing::Test, Stage {};

}  // namespace uitest
