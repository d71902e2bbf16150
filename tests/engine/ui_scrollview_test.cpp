// Scroll views: percent jumps and timed scrolls, drags that scroll and cancel a press, taps that
// reach the button, the glide after a swipe within bounds, clipping of drawing and of hit tests.
#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "tests/engine/ui_fixture.h"

using eng::ScrollView;
using eng::Size;
using eng::Vec2;
using uitest::Recorder;

namespace {

ScrollView* makeView(ScrollView::Direction direction, Size view, Size inner) {
    auto* v = new ScrollView;
    v->setDirection(direction);
    v->setContentSize(view);
    v->setInnerContainerSize(inner);
    return v;
}

TEST(UiScrollView, PercentJumpsPlaceTheInnerArea) {
    using D = ScrollView::Direction;
    struct Case {
        D direction;
        Size view, inner;
        float percent;
        Vec2 inner_position;
        float reported;
    } cases[] = {
        {D::Vertical, {1080, 1000}, {1080, 3000}, 0, {0, -2000}, 0},  // the top shows
        {D::Vertical, {1080, 1000}, {1080, 3000}, 100, {0, 0}, 100},
        {D::Vertical, {1080, 1000}, {1080, 3000}, 25, {0, -1500}, 25},
        {D::Vertical, {1080, 1000}, {1080, 3000}, -10, {0, -2000}, 0},
        {D::Vertical, {1080, 1000}, {1080, 3000}, 150, {0, 0}, 100},
        {D::Vertical, {1080, 1000}, {1080, 400}, 100, {0, 0}, 0},  // smaller: grows to the view
        {D::Horizontal, {700, 195}, {1440, 195}, 0, {0, 0}, 0},    // the left end shows
        {D::Horizontal, {700, 195}, {1440, 195}, 100, {-740, 0}, 100},
        {D::Horizontal, {700, 195}, {1440, 195}, 50, {-370, 0}, 50},
    };
    for (const Case& c : cases) {
        uitest::Stage stage;
        ScrollView* v = makeView(c.direction, c.view, c.inner);
        stage.layer->addChild(v);
        if (c.direction == D::Vertical) v->jumpToPercentVertical(c.percent);
        else v->jumpToPercentHorizontal(c.percent);
        EXPECT_EQ(v->innerContainer()->position(), c.inner_position) << c.percent;
        EXPECT_FLOAT_EQ(v->scrollPercent(), c.reported) << c.percent;
    }
}

TEST(UiScrollView, OpensAtTheTopAndTakesChildrenIntoItsInnerArea) {
    uitest::Stage stage;
    ScrollView* v = makeView(ScrollView::Direction::Vertical, {1080, 1000}, {1080, 5800});
    eng::Node* asNode = v;
    auto* child = asNode->addChild(new eng::Node, 1, "thumb");
    stage.layer->addChild(v);
    EXPECT_EQ(v->innerContainer()->position(), Vec2(0, -4800));
    EXPECT_EQ(child->parent(), v->innerContainer());
    EXPECT_EQ(v->childCount(), 1u);
    EXPECT_EQ(v->innerContainer()->childByName("thumb"), child);
}

struct UiStripTest : uitest::UiTest {
    ScrollView* strip = makeView(ScrollView::Direction::Horizontal, {700, 195}, {1440, 195});
    UiStripTest() {
        strip->setTouchEnabled(false);
        layer->addChild(strip);
    }
};

TEST_F(UiStripTest, TimedScrollReachesItsTargetAtTheDuration) {
    strip->scrollToPercentHorizontal(100, 1.0f, true);
    engine.frames(30);
    EXPECT_GT(strip->scrollPercent(), 60);  // decelerating: well past halfway at half time
    engine.frames(29);
    EXPECT_LT(strip->scrollPercent(), 100);
    engine.frames(1);
    EXPECT_EQ(strip->innerContainer()->position().x, -740);
    EXPECT_FALSE(strip->isAutoScrolling());

    strip->scrollToPercentHorizontal(0, 1.0f, false);
    engine.frames(30);
    EXPECT_NEAR(strip->scrollPercent(), 50, 0.01);
    strip->jumpToPercentHorizontal(100);  // a jump ends the timed scroll
    engine.frames(40);
    EXPECT_EQ(strip->scrollPercent(), 100);
}

TEST_F(UiStripTest, WithTouchDisabledASwipeMovesNothingAndButtonsStillWork) {
    auto* stage = new eng::Button("btn.png");
    stage->setPosition(100, 95);  // world (100, 95): the strip sits at the origin
    Recorder events;
    stage->setCallback(events.callback());
    strip->addChild(stage);
    down({100, 95});
    for (int i = 1; i <= 4; ++i) {
        engine.frames(1);
        move({100 + 10.f * i, 95});
    }
    up({140, 95});
    EXPECT_EQ(strip->scrollPercent(), 0);
    EXPECT_EQ(events.events, "B M M M M E");
}

// A vertical list at (0, 500): its window spans y 500..1500. Inner 1080 x 3000, opened at the top.
struct UiListTest : uitest::UiTest {
    ScrollView* list = makeView(ScrollView::Direction::Vertical, {1080, 1000}, {1080, 3000});
    eng::Button* thumb = new eng::Button("btn.png");  // world (540, 1400) while at the top
    Recorder pressed;
    UiListTest() {
        list->setPosition(0, 500);
        thumb->setPosition(540, 2900);
        thumb->setCallback(pressed.callback());
        list->addChild(thumb);
        layer->addChild(list);
    }
    float offset() const { return list->innerContainer()->position().y; }
    // One move a frame, `step` units up each time.
    void drag(Vec2 from, int moves, float step) {
        down(from);
        Vec2 at = from;
        for (int i = 0; i < moves; ++i) {
            engine.frames(1);
            at = at + Vec2(0, step);
            move(at);
        }
        up(at);
    }
};

TEST_F(UiListTest, DragScrollsWithTheFingerAndCancelsTheButtonPress) {
    drag({540, 1400}, 10, 10);
    EXPECT_EQ(pressed.events, "B M C");  // the first 10 units are still a press; then it scrolls
    EXPECT_FALSE(thumb->isPressed());
    EXPECT_EQ(offset(), -2000 + 80);  // follows the finger from where the drag became a scroll
}

TEST_F(UiListTest, TapWithoutScrollReachesTheButton) {
    down({540, 1400});
    move({543, 1405});
    up({543, 1405});
    EXPECT_EQ(pressed.events, "B M E");
    EXPECT_EQ(offset(), -2000);
}

TEST_F(UiListTest, ASidewaysDragDoesNotScrollAVerticalList) {
    down({540, 1400});
    engine.frames(1);
    move({640, 1400});
    up({640, 1400});
    EXPECT_EQ(offset(), -2000);
    EXPECT_EQ(pressed.events, "B M C");  // released off the button
}

TEST_F(UiListTest, SwipeGlidesOnDeceleratingAndStaysWithinBounds) {
    drag({540, 600}, 5, 60);  // on the list's background: the list takes the touch itself
    const float released = offset();
    EXPECT_GT(released, -2000);
    float last = released, lastStep = 1e9f;
    int frames = 0;
    while (list->isAutoScrolling() && frames < 600) {
        engine.frames(1);
        ++frames;
        const float step = offset() - last;
        EXPECT_GE(step, 0);
        EXPECT_LE(step, lastStep);
        EXPECT_LE(offset(), 0);
        last = offset();
        lastStep = step;
    }
    EXPECT_GT(last, released + 100);  // it glided on after the finger left
    EXPECT_LT(frames, 600);           // and came to rest

    // A hard swipe towards the end stops at the bound exactly.
    drag({540, 600}, 5, 150);
    engine.frames(600);
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(list->scrollPercent(), 100);
    EXPECT_FALSE(list->isAutoScrolling());
}

TEST_F(UiListTest, ATouchThatStopsAGlideDoesNotPressTheButtonUnderIt) {
    drag({540, 600}, 3, 30);
    ASSERT_TRUE(list->isAutoScrolling());
    const Vec2 onThumb = thumb->toWorld({50, 30});
    tap(onThumb);
    EXPECT_FALSE(list->isAutoScrolling());
    EXPECT_EQ(pressed.events, "");
    tap(onThumb);  // at rest, the next tap presses it
    EXPECT_EQ(pressed.events, "B E");
}

TEST_F(UiListTest, ASwipeThatStopsBeforeReleaseDoesNotGlide) {
    down({540, 600});
    for (int i = 1; i <= 5; ++i) {
        engine.frames(1);
        move({540, 600 + 60.f * i});
    }
    engine.frames(30);  // the finger rests
    up({540, 900});
    const float released = offset();
    engine.frames(30);
    EXPECT_EQ(offset(), released);
}

TEST_F(UiListTest, ClipsDrawingAndHitTestsToItsWindow) {
    list->setScrollBarEnabled(false);
    render();
    // The window (0, 500, 1080, 1000) in frame pixels (origin top-left), within the frame's own clip.
    const std::vector<std::optional<eng::Rect>> clips = {eng::Rect(0, 0, 1080, 1920), eng::Rect(0, 420, 1080, 1000),
                                                         eng::Rect(0, 0, 1080, 1920)};
    EXPECT_EQ(engine.graphics.clips, clips);
    for (const fakes::DrawCall& call : engine.graphics.calls) EXPECT_NE(call.texture, nullptr);

    list->setScrollBarEnabled(true);
    render();
    bool bar = false;
    for (const fakes::DrawCall& call : engine.graphics.calls)
        if (!call.texture) bar = call.vertices[1].x == 1080;  // along the right edge
    EXPECT_TRUE(bar);

    // A button scrolled out of the window is on screen but cannot be hit there.
    thumb->setPosition(540, 1800);  // world y 300, below the window
    int beneath = 0;
    eng::TouchListener listener;
    listener.onBegan = [&](eng::Touch&) { return ++beneath, true; };
    director.touches().add(listener, layer);
    tap({540, 300});
    EXPECT_EQ(pressed.events, "");
    EXPECT_EQ(beneath, 1);
}

}  // namespace
