// Buttons and layouts: the event kinds of a touch, who may claim it, swallowing, the pressed look.
#include <functional>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "tests/engine/ui_fixture.h"

using eng::Vec2;
using uitest::Recorder;

namespace {

enum class Step { Down, Move, Up, Cancel };

struct ButtonStage : uitest::Stage {
    // A 100 x 60 button centred at (500, 500): it covers x 450..550, y 470..530.
    eng::Button* button = new eng::Button("btn.png", "btn_s.png");
    Recorder pressed;
    // A listener on the layer beneath everything: it hears what the widgets let through.
    int reachedBeneath = 0;

    ButtonStage() {
        button->setPosition(500, 500);
        button->setCallback(pressed.callback());
        layer->addChild(button);
        eng::TouchListener beneath;
        beneath.onBegan = [this](eng::Touch&) { return ++reachedBeneath, true; };
        director.touches().add(beneath, layer);
    }

    void run(const std::vector<std::pair<Step, Vec2>>& steps) {
        for (auto [step, at] : steps) {
            switch (step) {
                case Step::Down: down(at); break;
                case Step::Move: move(at); break;
                case Step::Up: up(at); break;
                case Step::Cancel: cancel(at); break;
            }
        }
    }
};

struct UiButtonTest : ::testing::Test, ButtonStage {};

const Vec2 inside{500, 500}, edge{550, 530}, outside{700, 500};

TEST_F(UiButtonTest, ReportsTheEventKindsOfATouch) {
    struct Case {
        const char* name;
        std::vector<std::pair<Step, Vec2>> steps;
        const char* events;
    } cases[] = {
        {"released inside", {{Step::Down, inside}, {Step::Up, inside}}, "B E"},
        {"edges count as inside", {{Step::Down, edge}, {Step::Up, edge}}, "B E"},
        {"dragged off and released outside",
         {{Step::Down, inside}, {Step::Move, outside}, {Step::Up, outside}},
         "B M C"},
        {"dragged off and back",
         {{Step::Down, inside}, {Step::Move, outside}, {Step::Move, inside}, {Step::Up, inside}},
         "B M M E"},
        {"cancelled by the system", {{Step::Down, inside}, {Step::Cancel, inside}}, "B C"},
        {"begun outside", {{Step::Down, outside}, {Step::Move, inside}, {Step::Up, inside}}, ""},
    };
    for (const Case& c : cases) {
        pressed.events.clear();
        run(c.steps);
        EXPECT_EQ(pressed.events, c.events) << c.name;
        EXPECT_FALSE(button->isPressed()) << c.name;
    }
}

TEST_F(UiButtonTest, HitTestFollowsTheFullTransform) {
    button->setRotation(90);  // now 60 wide and 100 high around its centre
    tap({500, 545});
    tap({540, 500});
    EXPECT_EQ(pressed.events, "B E");
}

TEST(UiButton, BlockedButtonLetsTheTouchThrough) {
    struct Case {
        const char* name;
        std::function<void(ButtonStage&)> block;
    } cases[] = {
        {"disabled", [](ButtonStage& t) { t.button->setEnabled(false); }},
        {"touch disabled", [](ButtonStage& t) { t.button->setTouchEnabled(false); }},
        {"hidden", [](ButtonStage& t) { t.button->setVisible(false); }},
        {"hidden ancestor",
         [](ButtonStage& t) {
             auto* holder = t.layer->addChild(new eng::Node);
             t.button->removeFromParent();
             holder->addChild(t.button);
             holder->setVisible(false);
         }},
        {"in a disabled layout",
         [](ButtonStage& t) {
             auto* panel = new eng::Layout;
             panel->setContentSize({1080, 1920});
             t.layer->addChild(panel);
             auto* inner = panel->addChild(new eng::Node);  // any depth below the layout
             t.button->removeFromParent();
             inner->addChild(t.button);
             panel->setEnabled(false);
         }},
    };
    for (const Case& c : cases) {
        ButtonStage t;
        c.block(t);
        t.tap(inside);
        EXPECT_EQ(t.pressed.events, "") << c.name;
        EXPECT_EQ(t.reachedBeneath, 1) << c.name;
    }
}

TEST_F(UiButtonTest, ButtonDisabledDuringItsTouchCancelsOnceAndLetsGo) {
    button->setCallback([&](eng::Widget* sender, eng::TouchEvent e) {
        pressed.callback()(sender, e);
        if (e == eng::TouchEvent::Began) sender->setEnabled(false);
    });
    down(inside);
    move(inside);
    move(inside);
    up(inside);
    EXPECT_EQ(pressed.events, "B C");
}

TEST_F(UiButtonTest, ShowsThePressedImageWhileHeldAndTheDisabledOneWhenDisabled) {
    auto drawnImage = [&] {
        render();
        for (const fakes::DrawCall& call : engine.graphics.calls)
            if (call.texture) return call.texture->name();
        return std::string("none");
    };
    EXPECT_EQ(drawnImage(), "btn.png");
    down(inside);
    EXPECT_EQ(drawnImage(), "btn_s.png");
    move(outside);
    EXPECT_EQ(drawnImage(), "btn.png");
    up(outside);
    button->loadTextureDisabled("btn_d.png");
    button->setEnabled(false);
    EXPECT_EQ(drawnImage(), "btn_d.png");
    EXPECT_EQ(button->contentSize(), eng::Size(100, 60));
}

TEST_F(UiButtonTest, TitleIsRasterisedInItsFontAndCentred) {
    button->setTitleText("Mode:\nEasy");
    button->setTitleFont("fonts/round.ttf");
    button->setTitleFontSize(20);
    ASSERT_NE(button->titleLabel(), nullptr);
    ASSERT_NE(button->titleLabel()->texture(), nullptr);  // rasterised when drawn
    EXPECT_EQ(engine.fonts.lastStyle.fontPath, eng::assetPath("fonts/round.ttf"));
    EXPECT_EQ(engine.fonts.texts.back(), "Mode:\nEasy");
    EXPECT_EQ(button->titleLabel()->contentSize(), eng::Size(50, 40));
    button->setTitleFont("Arial");
    EXPECT_EQ(engine.fonts.lastStyle.fontPath, "/fonts/system.ttf");
    EXPECT_EQ(button->childCount(), 0u);  // the title is the button's own content, not a child
    render();
    ASSERT_EQ(engine.graphics.calls.size(), 2u);  // the image, then the title
    const auto& title = engine.graphics.calls[1].vertices;
    const float midX = (title[0].x + title[1].x) / 2, midY = (title[0].y + title[2].y) / 2;
    EXPECT_FLOAT_EQ(midX, 500);
    EXPECT_FLOAT_EQ(midY, 1920 - 500);
}

// ---- layouts ----

struct UiLayoutTest : UiButtonTest {
    eng::Layout* panel = new eng::Layout;
    Recorder panelEvents;
    UiLayoutTest() {
        panel->setContentSize({600, 600});  // (200, 200) to (800, 800), over the button
        panel->setPosition(200, 200);
        panel->setCallback(panelEvents.callback());
        layer->addChild(panel, 5);
    }
};

TEST_F(UiLayoutTest, NotTouchEnabledByDefaultSoTouchesPassBeneath) {
    EXPECT_FALSE(panel->isTouchEnabled());
    tap(inside);
    EXPECT_EQ(pressed.events, "B E");
    EXPECT_EQ(panelEvents.events, "");
}

TEST_F(UiLayoutTest, TouchEnabledItSwallowsWhatLandsOnItAndReports) {
    panel->setTouchEnabled(true);
    tap(inside);
    EXPECT_EQ(panelEvents.events, "B E");
    EXPECT_EQ(pressed.events, "");
    EXPECT_EQ(reachedBeneath, 0);

    // A second finger on the panel while the first holds it is swallowed too, and not reported.
    panelEvents.events.clear();
    down(inside, 0);
    down({300, 300}, 1);
    up({300, 300}, 1);
    cancel(inside, 0);
    EXPECT_EQ(panelEvents.events, "B C");
    EXPECT_EQ(reachedBeneath, 0);

    tap({900, 900});  // off the panel
    EXPECT_EQ(reachedBeneath, 1);
}

TEST_F(UiLayoutTest, RemovingItselfOnEndedIsSafe) {
    panel->setTouchEnabled(true);
    panel->setCallback([&](eng::Widget* sender, eng::TouchEvent e) {
        if (e == eng::TouchEvent::Ended) sender->removeFromParent();
    });
    tap(inside);
    engine.frames(1);
    EXPECT_EQ(layer->childCount(), 1u);
    tap(inside);
    EXPECT_EQ(pressed.events, "B E");
}

TEST_F(UiLayoutTest, SolidBackgroundFillsItsRectangleWithItsOpacity) {
    panel->setBackgroundColorType(eng::Layout::Background::Solid);
    panel->setBackgroundColor({0, 0, 0});
    panel->setBackgroundColorOpacity(191);
    button->setVisible(false);
    render();
    ASSERT_EQ(engine.graphics.calls.size(), 1u);
    const auto& v = engine.graphics.calls[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].a, 191);
    EXPECT_FLOAT_EQ(v[0].x, 200);
    EXPECT_FLOAT_EQ(v[2].x, 800);
    EXPECT_FLOAT_EQ(v[0].y, 1920 - 200);
    EXPECT_FLOAT_EQ(v[2].y, 1920 - 800);
}

}  // namespace
