// The batched drawing path, the view's mapping and the texture cache.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/director/Director.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/platform/ShapeBook.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/fakes/FakePlatform.h"

using namespace eng;

namespace {
struct RenderTest : ::testing::Test {
    fakes::FakeEngine engine;
    Director& director = Director::instance();
    Renderer renderer{engine.graphics};
    Scene* scene = new Scene;

    void SetUp() override {
        engine.graphics.addImage("a.png", 100, 100);
        engine.graphics.addImage("b.png", 64, 32);
        director.runWithScene(scene);
    }
    const std::vector<fakes::DrawCall>& draw() {
        director.render(renderer);
        return engine.graphics.calls;
    }
};

void expectVertex(const Vertex& v, float x, float y, float u, float w) {
    EXPECT_NEAR(v.x, x, 1e-3);
    EXPECT_NEAR(v.y, y, 1e-3);
    EXPECT_NEAR(v.u, u, 1e-6);
    EXPECT_NEAR(v.v, w, 1e-6);
}
}  // namespace

TEST_F(RenderTest, QuadsOfOneTextureGoOutInOneCall) {
    for (int i = 0; i < 50; ++i) scene->addChild(new Sprite("a.png"))->setPosition(i * 10.0f, 0);
    const auto& calls = draw();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vertices.size(), 200u);
    EXPECT_EQ(calls[0].indices.size(), 300u);
    EXPECT_EQ(renderer.quadCount(), 50u);
    EXPECT_EQ(renderer.drawCalls(), 1u);
}

TEST_F(RenderTest, ABatchBreaksOnlyWhereTheTextureChanges) {
    for (const char* file : {"a.png", "a.png", "b.png", "b.png", "a.png"}) scene->addChild(new Sprite(file));
    const auto& calls = draw();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].texture, calls[2].texture);
    EXPECT_EQ(calls[1].texture->name(), "b.png");
    EXPECT_EQ(calls[1].vertices.size(), 8u);
}

TEST_F(RenderTest, RotationAndNonUniformScaleComposeDownTheTree) {
    Node* parent = scene->addChild(new Node);
    parent->setPosition(100, 100);
    parent->setScale(2, 1);
    parent->setRotation(90);
    Node* child = parent->addChild(new Sprite("a.png", Rect(25, 50, 10, 20)));
    child->setAnchor({0, 0});
    child->setPosition(10, 0);
    child->setScale(1, 3);
    const auto& calls = draw();
    ASSERT_EQ(calls.size(), 1u);
    const auto& v = calls[0].vertices;
    // Design (x, y) is pixel (x, 1920 - y); the sub-rectangle's rows run top to bottom.
    expectVertex(v[0], 100, 1920 - 80, 0.25f, 0.70f);
    expectVertex(v[1], 100, 1920 - 60, 0.35f, 0.70f);
    expectVertex(v[2], 160, 1920 - 60, 0.35f, 0.50f);
    expectVertex(v[3], 160, 1920 - 80, 0.25f, 0.50f);
}

TEST_F(RenderTest, TintAndCascadedOpacityReachTheVertices) {
    Node* parent = scene->addChild(new Node);
    parent->setOpacity(102);  // 40 %
    Node* sprite = parent->addChild(new Sprite("a.png"));
    sprite->setColor({200, 100, 50});
    sprite->setOpacity(128);
    const Vertex& v = draw()[0].vertices[0];
    EXPECT_EQ(v.r, 200);
    EXPECT_EQ(v.g, 100);
    EXPECT_EQ(v.b, 50);
    EXPECT_NEAR(v.a, 255 * 0.4 * 128 / 255, 1);
}

TEST_F(RenderTest, ViewMapsDesignOntoTheFrameByPolicy) {
    struct Case {
        ResolutionPolicy policy;
        Rect viewport;
        Vec2 origin, corner;  // frame pixels of design (0, 0) and (1080, 1920)
    } cases[] = {
        {ResolutionPolicy::ShowAll, {0, 120, 1080, 1920}, {0, 2040}, {1080, 120}},
        {ResolutionPolicy::ExactFit, {0, 0, 1080, 2160}, {0, 2160}, {1080, 0}},
    };
    for (const Case& c : cases) {
        View view("test", {1080, 2160});
        view.setDesignResolution(1080, 1920, c.policy);
        EXPECT_EQ(view.viewport(), c.viewport);
        EXPECT_EQ(view.designToFrame({0, 0}), c.origin);
        EXPECT_EQ(view.designToFrame({1080, 1920}), c.corner);
        EXPECT_EQ(view.frameToDesign(c.corner), Vec2(1080, 1920));
        EXPECT_EQ(view.visibleSize(), Size(1080, 1920));
        EXPECT_EQ(view.visibleOrigin(), Vec2(0, 0));
    }
}

// Nested clips intersect and are restored; a frame fitted into a wider output (bars beside it) clips
// every draw to itself, its own clips within it.
TEST_F(RenderTest, ClipsFlushIntersectAndRestoreWithinTheFrame) {
    struct Case {
        const char* name;
        Affine output;
        Size frame;
        std::vector<std::optional<Rect>> clips;
    };
    const Case cases[] = {
        {"no frame size", Affine::identity(), Size(),
         {std::nullopt, Rect(0, 1420, 500, 500), Rect(100, 1420, 400, 400), Rect(0, 1420, 500, 500), std::nullopt}},
        {"the frame at half size, 300 pixels from the left",
         {0.5f, 0, 0, 0.5f, 300, 0},
         Size(1080, 1920),
         {Rect(300, 0, 540, 960), Rect(300, 710, 250, 250), Rect(350, 710, 200, 200), Rect(300, 710, 250, 250),
          Rect(300, 0, 540, 960)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.setOutput(c.output);
        renderer.beginFrame({0, 0, 0, 255}, director.view()->designToFrameTransform(), c.frame);
        renderer.drawSolid(Rect(0, 0, 10, 10), Affine::identity(), {255, 255, 255, 255});
        renderer.pushClip(Rect(0, 0, 500, 500));
        renderer.pushClip(Rect(100, 100, 1000, 1000));
        renderer.drawSolid(Rect(0, 0, 10, 10), Affine::identity(), {255, 255, 255, 255});
        renderer.popClip();
        renderer.popClip();
        renderer.endFrame();
        EXPECT_EQ(engine.graphics.calls.size(), 2u);
        EXPECT_EQ(engine.graphics.clips, c.clips);
    }
}

TEST_F(RenderTest, TexturesAreDecodedOnceAndShared) {
    auto* first = new Sprite("a.png");
    auto* second = new Sprite("a.png");
    auto* part = new Sprite(first->texture(), Rect(0, 0, 10, 10));
    EXPECT_EQ(engine.graphics.decodeCount("a.png"), 1);
    EXPECT_EQ(engine.graphics.loadedPaths, std::vector<std::string>{"/assets/a.png"});
    EXPECT_EQ(first->texture(), second->texture());
    EXPECT_EQ(part->texture(), first->texture());
    EXPECT_EQ(part->contentSize(), Size(10, 10));
    EXPECT_EQ(first->contentSize(), Size(100, 100));
    delete first;
    delete second;
    director.textures().removeUnused();
    EXPECT_TRUE(director.textures().contains("a.png"));
    delete part;
    director.textures().removeUnused();
    EXPECT_FALSE(director.textures().contains("a.png"));
}

TEST_F(RenderTest, ADestroyedSceneReleasesThePicturesOnlyItShowed) {
    scene->addChild(new Sprite("a.png"));
    scene->addChild(new Sprite("b.png"));
    auto* next = new Scene;
    next->addChild(new Sprite("b.png"));
    director.replaceScene(next);
    director.tick(1.0 / 60);
    EXPECT_FALSE(director.textures().contains("a.png"));
    EXPECT_TRUE(director.textures().contains("b.png")) << "still shown by the new scene, not decoded again";
    EXPECT_EQ(engine.graphics.decodeCount("b.png"), 1);
}

TEST_F(RenderTest, MissingImageIsLoggedOnceAndDrawsNothing) {
    scene->addChild(new Sprite("lost/one.png"));
    auto* again = static_cast<Sprite*>(scene->addChild(new Sprite("lost/one.png")));
    EXPECT_EQ(again->texture(), nullptr);
    EXPECT_EQ(again->contentSize(), Size(0, 0));
    EXPECT_EQ(again->imageName(), "lost/one.png");
    auto logs = engine.events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["text"].asString().find("lost/one.png"), std::string::npos);
    EXPECT_TRUE(draw().empty());
}

namespace {
// A w x h image, transparent but for an opaque block over [x0, x1) x [y0, y1).
Image blockImage(int w, int h, int x0, int y0, int x1, int y1) {
    Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0)};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 4; ++k) image.pixels[(size_t(y) * w + x) * 4 + k] = 255;
    return image;
}
}  // namespace

TEST(TextureBounds, VisibleBoundsAreTheInkWidenedByOnePixelWithinTheTexture) {
    struct Case {
        Image image;
        Rect visible;
        bool opaque;
    } cases[] = {
        {blockImage(20, 10, 5, 2, 9, 4), Rect(4, 1, 6, 4), false},
        {blockImage(20, 10, 0, 0, 3, 10), Rect(0, 0, 4, 10), false},  // at the edge: not widened outside
        {blockImage(4, 4, 0, 0, 4, 4), Rect(0, 0, 4, 4), true},
        {blockImage(4, 4, 0, 0, 0, 0), Rect(), false},
    };
    for (const Case& c : cases) {
        fakes::FakeTexture texture(c.image);
        EXPECT_EQ(texture.visibleBounds(), c.visible) << c.image.width << "x" << c.image.height;
        EXPECT_EQ(texture.opaque(), c.opaque);
    }
    Image faint = blockImage(4, 4, 0, 0, 4, 4);
    faint.pixels[3] = 254;
    EXPECT_FALSE(fakes::FakeTexture(faint).opaque()) << "one pixel not fully opaque";
}

namespace {
// A plus sign across a 48 x 48 texture: bars 2 pixels wide through its middle, transparent corners.
Image plusImage() {
    Image image = blockImage(48, 48, 23, 0, 25, 48);
    const Image across = blockImage(48, 48, 0, 23, 48, 25);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] |= across.pixels[i];
    return image;
}

// Rays from the middle of a kRays x kRays texture, as a glow behind a prize: `count` narrow wedges
// out to near its edge, and around the middle a halo of radius `halo` (0: none).
constexpr int kRays = 256;
Image raysImage(int count, float halo) {
    Image image = blockImage(kRays, kRays, 0, 0, 0, 0);
    for (int y = 0; y < kRays; ++y)
        for (int x = 0; x < kRays; ++x) {
            const float dx = x + 0.5f - kRays / 2, dy = y + 0.5f - kRays / 2, r = std::hypot(dx, dy);
            const float spoke = std::fmod(std::atan2(dy, dx) / 6.2832f * count + count + 0.25f, 1.0f);
            if ((r < kRays / 2 - 2 && spoke < 0.3f) || r < halo) image.pixels[(size_t(y) * kRays + x) * 4 + 3] = 200;
        }
    return image;
}

// Whether `p` lies in the triangle (either winding), edges included.
bool inside(Vec2 a, Vec2 b, Vec2 c, Vec2 p) {
    const auto cross = [](Vec2 o, Vec2 u, Vec2 v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    const float tolerance = 1e-2f;
    return (d1 >= -tolerance && d2 >= -tolerance && d3 >= -tolerance) ||
           (d1 <= tolerance && d2 <= tolerance && d3 <= tolerance);
}

// Every inked pixel of `image`, grown by `reach` and kept within the visible bounds (all that its box
// would draw), lies in the shape's triangles, which lie within those bounds and cover the area the
// shape says.
void expectCovers(const Texture& texture, const Image& image, int reach) {
    const Texture::Shape& shape = texture.shape();
    ASSERT_EQ(shape.triangles.size() % 3, 0u);
    const auto corner = [&](size_t t, int k) { return shape.points.at(size_t(shape.triangles[t + k])); };
    float area = 0;
    for (size_t t = 0; t < shape.triangles.size(); t += 3) {
        const Vec2 a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        const Rect& box = texture.visibleBounds();
        for (Vec2 p : {a, b, c})
            EXPECT_TRUE(p.x > box.minX() - 1e-3f && p.x < box.maxX() + 1e-3f && p.y > box.minY() - 1e-3f &&
                        p.y < box.maxY() + 1e-3f)
                << p.x << "," << p.y;
    }
    EXPECT_NEAR(area, shape.area, 1e-3f * area);
    const auto covered = [&](Vec2 p) {
        for (size_t t = 0; t < shape.triangles.size(); t += 3)
            if (inside(corner(t, 0), corner(t, 1), corner(t, 2), p)) return true;
        return false;
    };
    int missed = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (!image.pixels[(size_t(y) * image.width + x) * 4 + 3]) continue;
            const Rect& box = texture.visibleBounds();
            const float x0 = std::max(box.minX(), float(x - reach)), x1 = std::min(box.maxX(), float(x + 1 + reach));
            const float y0 = std::max(box.minY(), float(y - reach)), y1 = std::min(box.maxY(), float(y + 1 + reach));
            for (Vec2 p : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x0, y1}, Vec2{x1, y1}})
                if (!covered(p) && ++missed <= 5) ADD_FAILURE() << "uncovered " << p.x << "," << p.y << " reach " << reach;
        }
}

struct ShapedTexture : Texture {
    ShapedTexture(const Image& image, int reach) : Texture(image.width, image.height, "") {
        measureAlpha(image.pixels.data() + 3, 4, image.width * 4, reach);
    }
};
}  // namespace

TEST(TextureShape, CornersAreCutAroundEveryInkedPixelAndWhatItsFilteringReaches) {
    const Image plus = plusImage();
    for (int reach : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "reach " << reach);
        ShapedTexture texture(plus, reach);
        ASSERT_GE(texture.shape().triangles.size(), 3 * 3u) << "corners cut";
        EXPECT_LT(texture.shape().area, 0.85f * 48 * 48);
        expectCovers(texture, plus, reach);
    }
    // Rays, with and without a halo: a fan of wedges, well inside the octagon around them (which
    // keeps over four fifths of the box).
    for (float halo : {0.0f, kRays / 4.0f}) {
        SCOPED_TRACE(testing::Message() << "halo " << halo);
        const Image rays = raysImage(12, halo);
        ShapedTexture texture(rays, 1);
        EXPECT_LT(texture.shape().area, 0.62f * kRays * kRays) << texture.shape().triangles.size() / 3 << " triangles";
        expectCovers(texture, rays, 1);
    }
    // Nothing to cut: ink reaching a box's corners, or a fully opaque texture.
    EXPECT_TRUE(ShapedTexture(blockImage(20, 10, 5, 2, 9, 4), 1).shape().points.empty());
    EXPECT_TRUE(ShapedTexture(blockImage(8, 8, 0, 0, 8, 8), 1).shape().points.empty());
}

namespace {
// A picture of the asset tree, measured as a device measures it.
struct Picture : Texture {
    Picture(const Image& image, const std::string& name, int reach) : Texture(image.width, image.height, name) {
        measureAlpha(image.pixels.data() + 3, 4, image.width * 4, reach);
    }
};
}  // namespace

// A picture's shape comes from its side file when the file was made from the same pixels (a marker
// shape no measure would give proves it was read); without one, or from other pixels (an edited
// picture), it is measured, as an unnamed texture's is, and that is logged once.
TEST(TextureShape, ASideFileStandsInForTheMeasureOnlyWhenMadeFromThesePixels) {
    fakes::FakeEngine engine;
    char pattern[] = "/tmp/brasslo-shapes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    Platform platform = eng::platform();
    platform.assetRoot = root;
    installPlatform(platform);
    const Image plus = plusImage(), rays = raysImage(12, 0);
    const Texture::Shape measured[] = {ShapedTexture(plus, 1).shape(), ShapedTexture(plus, 3).shape()};
    Texture::Shape marker;
    marker.points = {{0, 0}, {5, 0}, {0, 5}};
    marker.triangles = {0, 1, 2};
    marker.area = 12.5f;
    const auto sideFile = [&](const std::string& name, const Image& from) {
        const Json side = Json::object(
            {{"shapes", Json::array({ShapeBook::toJson(1, ShapedTexture(from, 1).shapeKey(), marker)})}});
        std::ofstream(root + "/" + shapeFileName(name)) << side.dump();
    };
    sideFile("same.png", plus);
    sideFile("edited.png", rays);
    struct Case {
        const char* name;
        int reach;
        bool fromSideFile;
        const char* logged;
    } cases[] = {
        {"same.png", 1, true, nullptr},
        {"same.png", 3, false, "no side file with its shape"},  // the file holds only the other reach
        {"edited.png", 1, false, "its side file was made from other pixels"},
        {"none.png", 1, false, "no side file with its shape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::to_string(c.reach));
        ShapeBook::instance().clear();
        forgetLoggedOnce();
        const size_t logsBefore = engine.events("log").size();
        for (int twice = 0; twice < 2; ++twice) {
            const Picture picture(plus, c.name, c.reach);
            const Texture::Shape& expected = c.fromSideFile ? marker : measured[c.reach == 1 ? 0 : 1];
            EXPECT_EQ(picture.shape().points.size(), expected.points.size());
            EXPECT_EQ(picture.shape().triangles, expected.triangles);
            EXPECT_EQ(picture.shape().area, expected.area);
        }
        const std::vector<Json> logs = engine.events("log");
        ASSERT_EQ(logs.size() - logsBefore, c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(logs.back()["text"].asString().find(c.logged), std::string::npos) << logs.back().dump();
        }
    }
    ShapeBook::instance().clear();
    std::filesystem::remove_all(root);
}

// The side file's entry reads back as written, and what is not an entry is refused.
TEST(TextureShape, SideFileEntriesReadBackAndBadOnesAreRefused) {
    const Texture::Shape shape = ShapedTexture(raysImage(12, 0), 1).shape();
    const Json entry = ShapeBook::toJson(3, 0x0123456789abcdefu, shape);
    int reach = 0;
    uint64_t key = 0;
    Texture::Shape back;
    ASSERT_TRUE(ShapeBook::fromJson(*Json::parse(entry.dump()), reach, key, back));
    EXPECT_EQ(reach, 3);
    EXPECT_EQ(key, 0x0123456789abcdefu);
    EXPECT_EQ(back.triangles, shape.triangles);
    EXPECT_EQ(back.area, shape.area);
    ASSERT_EQ(back.points.size(), shape.points.size());
    for (size_t i = 0; i < shape.points.size(); ++i) EXPECT_EQ(back.points[i], shape.points[i]);
    for (const char* bad : {R"({"reach":1,"key":"12","area":0,"points":[],"triangles":[]})",
                            R"({"reach":1,"key":"0123456789abcdef","area":0,"points":[1],"triangles":[]})",
                            R"({"reach":1,"key":"0123456789abcdef","area":0,"points":[1,2],"triangles":[0,0,1]})",
                            R"({"reach":1,"key":"0123456789abcdeg","area":0,"points":[],"triangles":[]})",
                            R"({"key":"0123456789abcdef","area":0,"points":[],"triangles":[]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ShapeBook::fromJson(*Json::parse(bad), reach, key, back));
    }
}

TEST_F(RenderTest, AWholeTextureIsDrawnAsItsShapeWhereClearTexelsCostFill) {
    auto texture = engine.graphics.createTexture(plusImage());
    ASSERT_FALSE(texture->shape().points.empty());
    auto* sprite = static_cast<Sprite*>(scene->addChild(new Sprite(texture, Rect(0, 0, 48, 48))));
    sprite->setPosition(300, 400);
    sprite->setRotation(30);
    sprite->setScale(2, 3);
    EXPECT_EQ(draw().at(0).vertices.size(), 4u) << "a device that skips clear texels gets the box";
    engine.graphics.fillsClear = true;
    const auto calls = draw();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].vertices.size(), texture->shape().points.size());
    EXPECT_EQ(calls[0].indices.size(), texture->shape().triangles.size());
    // Each point on the whole quad's mapping from texture pixels to frame pixels.
    const Affine toPixels = director.view()->designToFrameTransform() * sprite->worldTransform();
    for (const Vertex& v : calls[0].vertices) {
        const Vec2 expected = toPixels.apply(Vec2{v.u * 48, 48 - v.v * 48});
        EXPECT_NEAR(v.x, expected.x, 1e-2);
        EXPECT_NEAR(v.y, expected.y, 1e-2);
    }
    sprite->setScale(0.3f);
    EXPECT_EQ(draw().at(0).vertices.size(), 4u) << "drawn small, what its triangles cost outweighs the fill saved";
    sprite->setScale(2, 3);
    sprite->setFrame({texture, Rect(0, 0, 16, 16)});
    EXPECT_EQ(draw().at(0).vertices.size(), 4u) << "part of a texture is drawn as its box";
}

TEST_F(RenderTest, AQuadDrawsOnlyTheVisiblePartOfItsTextureOnTheSameMapping) {
    auto texture = engine.graphics.createTexture(blockImage(40, 20, 10, 5, 20, 15));
    Node* sprite = scene->addChild(new Sprite(texture, Rect(0, 0, 40, 20)));
    sprite->setPosition(300, 400);
    sprite->setRotation(30);
    sprite->setScale(2, 3);
    const auto& calls = draw();
    ASSERT_EQ(calls.size(), 1u);
    const auto& v = calls[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // The whole quad's mapping from texture pixels to frame pixels, from its untrimmed corners.
    Affine world = sprite->worldTransform();
    Affine toPixels = director.view()->designToFrameTransform() * world;
    for (const Vertex& corner : v) {
        float tx = corner.u * 40, ty = corner.v * 20;
        Vec2 expected = toPixels.apply(Vec2{tx, 20 - ty});
        EXPECT_NEAR(corner.x, expected.x, 1e-2);
        EXPECT_NEAR(corner.y, expected.y, 1e-2);
        EXPECT_TRUE(tx >= 9 - 1e-3 && tx <= 21 + 1e-3 && ty >= 4 - 1e-3 && ty <= 16 + 1e-3) << tx << "," << ty;
    }
    EXPECT_NEAR(std::abs(v[1].u - v[0].u) * 40, 12, 1e-3) << "the visible 10 columns and one on each side";

    sprite->removeFromParent();
    scene->addChild(new Sprite(engine.graphics.createTexture(blockImage(8, 8, 0, 0, 0, 0)), Rect(0, 0, 8, 8)));
    EXPECT_TRUE(draw().empty()) << "a wholly transparent texture draws nothing";
}
