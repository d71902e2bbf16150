// Labels: content size from the rasterised text (lines, outline), font resolution, re-rasterising
// on change and only then, and drawing one quad over the label's box.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/FakePlatform.h"

using eng::Label;
using eng::Size;

namespace {

struct LabelTest : ::testing::Test {
    fakes::FakeEngine engine;
};

TEST_F(LabelTest, ContentSizeIsTheTextAsRasterisedWithLinesAndOutline) {
    struct Case {
        const char* text;
        float size;
        int outline;
        Size expected;
    } cases[] = {
        {"Brasslo", 80, 0, {280, 80}},
        {"ab\ncdef", 20, 0, {40, 40}},  // the widest line, two lines high
        {"ab\ncdef", 20, 5, {50, 50}},  // the outline adds its width on every side
        {"", 20, 5, {0, 0}},
    };
    for (const Case& c : cases) {
        Label* label = Label::withSystemFont(c.text, "Arial", c.size);
        label->enableOutline({177, 207, 132, 255}, c.outline);
        EXPECT_EQ(label->contentSize(), c.expected) << c.text << " " << c.outline;
        EXPECT_EQ(label->texture() != nullptr, c.expected.width > 0) << c.text;
        if (c.outline > 0 && *c.text) {
            EXPECT_EQ(engine.fonts.lastStyle.outlineWidth, c.outline);
            EXPECT_EQ(engine.fonts.lastStyle.outlineColor, (eng::Color4B{177, 207, 132, 255}));
        }
        delete label;
    }
}

TEST_F(LabelTest, SystemNamesAndTrueTypeFilesResolveToFontFiles) {
    std::unique_ptr<Label> system(Label::withSystemFont("한국어", "Arial", 30));
    EXPECT_EQ(engine.fonts.lastStyle.fontPath, "/fonts/system.ttf");
    EXPECT_TRUE(system->isSystemFont());
    std::unique_ptr<Label> file(Label::withTrueType("-Book Puzzle-", "fonts/BMJUA_ttf.ttf", 90));
    EXPECT_EQ(engine.fonts.lastStyle.fontPath, eng::assetPath("fonts/BMJUA_ttf.ttf"));
    EXPECT_EQ(engine.fonts.lastStyle.size, 90);
    EXPECT_EQ(file->font(), "fonts/BMJUA_ttf.ttf");
}

// Each change is measured at once and rasterised when the texture is next asked for (drawn).
TEST_F(LabelTest, ChangesRasteriseAgainAndRepeatedValuesDoNot) {
    std::unique_ptr<Label> label(Label::withTrueType("", "fonts/f.ttf", 35));
    label->setText("English");
    const auto before = label->texture();
    const size_t renders = engine.fonts.texts.size();
    label->setText("한국어 설명\n둘째 줄");
    EXPECT_EQ(label->contentSize().height, 70);
    EXPECT_EQ(engine.fonts.texts.size(), renders) << "rasterised before it is drawn";
    EXPECT_NE(label->texture(), before);
    EXPECT_EQ(engine.fonts.texts.size(), renders + 1);
    EXPECT_EQ(engine.fonts.texts.back(), "한국어 설명\n둘째 줄");

    label->setText("한국어 설명\n둘째 줄");
    label->setTextColor({255, 255, 255, 255});  // the default already
    ASSERT_NE(label->texture(), nullptr);
    EXPECT_EQ(engine.fonts.texts.size(), renders + 1);

    label->setTextColor({24, 24, 24, 255});
    ASSERT_NE(label->texture(), nullptr);
    EXPECT_EQ(engine.fonts.lastStyle.color, (eng::Color4B{24, 24, 24, 255}));
    label->setFontSize(70);
    EXPECT_EQ(label->contentSize().height, 140);
    ASSERT_NE(label->texture(), nullptr);
    EXPECT_EQ(engine.fonts.texts.size(), renders + 3);
}

TEST_F(LabelTest, DrawsOneQuadOverItsBoxWithItsOpacity) {
    auto* scene = new eng::Scene;
    auto* layer = new eng::Layer;
    layer->init();
    scene->addChild(layer);
    Label* label = Label::withSystemFont("abcd", "Arial", 20);  // 40 x 20
    label->setPosition(300, 400);
    label->setOpacity(128);
    layer->addChild(label);
    eng::Director::instance().runWithScene(scene);
    eng::Renderer renderer(engine.graphics);
    eng::Director::instance().render(renderer);
    ASSERT_EQ(engine.graphics.calls.size(), 1u);
    const fakes::DrawCall& call = engine.graphics.calls[0];
    EXPECT_EQ(call.texture, label->texture().get());
    ASSERT_EQ(call.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(call.vertices[0].x, 280);
    EXPECT_FLOAT_EQ(call.vertices[0].y, 1920 - 390);
    EXPECT_FLOAT_EQ(call.vertices[2].x, 320);
    EXPECT_FLOAT_EQ(call.vertices[2].y, 1920 - 410);
    EXPECT_EQ(call.vertices[0].a, 128);
}

}  // namespace

namespace {

// A label styled in several steps rasterises once, and the same texts on a screen built again not at
// all: their textures are kept in the text cache, which trims those nothing shows past its budget.
TEST_F(LabelTest, TextsAreMadeOnceAndKeptForTheScreensBuiltAgain) {
    const auto heading = [] {
        Label* label = Label::withTrueType("Mode:\nHard", "fonts/f.ttf", 60);
        label->setTextColor({24, 24, 24, 255});
        label->setAlignment(eng::TextAlign::Center);
        label->enableOutline({255, 255, 255, 255}, 5);
        return std::unique_ptr<Label>(label);
    };
    std::unique_ptr<Label> first = heading();
    EXPECT_EQ(first->contentSize(), Size(160, 130)) << "the size is known before the texture is made";
    EXPECT_TRUE(engine.fonts.texts.empty());
    ASSERT_NE(first->texture(), nullptr);
    EXPECT_EQ(engine.fonts.texts.size(), 1u) << "rasterised once, in its last style";
    EXPECT_EQ(engine.graphics.made, 1);
    first.reset();
    engine.fonts.texts.clear();
    std::unique_ptr<Label> again = heading();
    ASSERT_NE(again->texture(), nullptr);
    EXPECT_TRUE(engine.fonts.texts.empty()) << "rasterised again";
    EXPECT_EQ(again->contentSize(), Size(160, 130));
    ASSERT_NE(again->texture(), nullptr);
    EXPECT_EQ(engine.graphics.made, 1);

    eng::TextCache& texts = eng::Director::instance().texts();
    const size_t kept = texts.count();
    std::vector<std::unique_ptr<Label>> big;
    for (int i = 0; i < 4; ++i) {  // 4 x 2 MiB, over the budget of texts nothing shows
        big.emplace_back(Label::withSystemFont(std::string(4, char('a' + i)), "Arial", 512));
        ASSERT_NE(big.back()->texture(), nullptr);
    }
    big.clear();
    texts.trim();
    EXPECT_LT(texts.count(), kept + 4);
    EXPECT_GE(texts.count(), kept) << "the text still shown, and the newest, stay";
    const int made = engine.graphics.made;
    std::unique_ptr<Label> shown = heading();
    ASSERT_NE(shown->texture(), nullptr);
    EXPECT_EQ(engine.graphics.made, made);
}

}  // namespace
