// The software device against a plain per-pixel reference: every pixel's centre tested against each
// triangle's edges (left and top edges inclusive), its texture coordinates and colour interpolated,
// the texel taken (nearest at unit scale, bilinear otherwise, clamped to the edge), tinted and blended
// in floating point. The device must match it within 3 levels per channel on every pixel except those
// whose centres lie within 1e-4 pixel of an edge without being on it (where rounding may decide
// either way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/backends/sdl/SoftwareGraphics.h"
#include "engine/render/Renderer.h"

using eng::Blend;
using eng::Color4B;
using eng::Image;
using eng::Vertex;

namespace {

struct Frame {
    int width, height;
    std::vector<double> pixels;  // premultiplied RGBA, 0..255
    std::vector<bool> unsure;    // centre within rounding distance of an edge
};

// One draw call as the device receives it.
struct Draw {
    const Image* texture = nullptr;
    Blend blend = Blend::Alpha;
    std::optional<eng::Rect> clip;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};

struct Mapping {
    double base, dx, dy;
    double at(double x, double y) const { return base + dx * x + dy * y; }
};

Mapping through(const Vertex* const* v, double f0, double f1, double f2) {
    const double ax = v[1]->x - v[0]->x, ay = v[1]->y - v[0]->y, bx = v[2]->x - v[0]->x, by = v[2]->y - v[0]->y;
    const double det = ax * by - bx * ay;
    Mapping m;
    m.dx = ((f1 - f0) * by - (f2 - f0) * ay) / det;
    m.dy = ((f2 - f0) * ax - (f1 - f0) * bx) / det;
    m.base = f0 - m.dx * v[0]->x - m.dy * v[0]->y;
    return m;
}

// A premultiplied texel, clamped to the edge.
std::array<double, 4> texel(const Image& image, int x, int y) {
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    const double a = p[3];
    return {p[0] * a / 255, p[1] * a / 255, p[2] * a / 255, a};
}

void referenceDraw(Frame& frame, const Draw& draw) {
    int cx0 = 0, cy0 = 0, cx1 = frame.width, cy1 = frame.height;
    if (draw.clip) {
        cx0 = std::max(0, int(std::ceil(draw.clip->minX() - 0.5))),
        cy0 = std::max(0, int(std::ceil(draw.clip->minY() - 0.5)));
        cx1 = std::min(frame.width, int(std::ceil(draw.clip->maxX() - 0.5)));
        cy1 = std::min(frame.height, int(std::ceil(draw.clip->maxY() - 0.5)));
    }
    for (size_t t = 0; t + 2 < draw.indices.size(); t += 3) {
        const Vertex* v[3] = {&draw.vertices[draw.indices[t]], &draw.vertices[draw.indices[t + 1]],
                              &draw.vertices[draw.indices[t + 2]]};
        double area = 0;
        for (int k = 0; k < 3; ++k) area += double(v[k]->x) * v[(k + 1) % 3]->y - double(v[(k + 1) % 3]->x) * v[k]->y;
        if (area == 0) continue;
        if (area < 0) std::swap(v[1], v[2]);
        const double w = draw.texture ? draw.texture->width : 1, h = draw.texture ? draw.texture->height : 1;
        const Mapping s = through(v, v[0]->u * w, v[1]->u * w, v[2]->u * w);
        const Mapping tt = through(v, v[0]->v * h, v[1]->v * h, v[2]->v * h);
        Mapping colour[4];
        for (int c = 0; c < 4; ++c) {
            auto channel = [c](const Vertex* x) {
                return double(c == 0 ? x->r : c == 1 ? x->g : c == 2 ? x->b : x->a);
            };
            colour[c] = through(v, channel(v[0]), channel(v[1]), channel(v[2]));
        }
        const bool unit = std::fabs(s.dx - 1) < 1e-5 && std::fabs(s.dy) < 1e-5 && std::fabs(tt.dx) < 1e-5 &&
                          std::fabs(tt.dy - 1) < 1e-5;
        for (int y = cy0; y < cy1; ++y)
            for (int x = cx0; x < cx1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                bool inside = true, unsure = false;
                for (int k = 0; k < 3; ++k) {
                    const Vertex &a = *v[k], &b = *v[(k + 1) % 3];
                    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
                    const double e = dx * (py - a.y) - dy * (px - a.x);
                    const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
                    if (e != 0 && std::fabs(e) < 1e-4 * std::hypot(dx, dy)) unsure = true;
                    if (!(e > 0 || (e == 0 && topOrLeft))) inside = false;
                }
                if (unsure) frame.unsure[size_t(y) * frame.width + x] = true;
                if (!inside) continue;
                double tint[4];
                for (int c = 0; c < 4; ++c) tint[c] = std::clamp(std::round(colour[c].at(px, py)), 0.0, 255.0);
                std::array<double, 4> src{255, 255, 255, 255};
                if (draw.texture) {
                    const double sx = s.at(px, py), sy = tt.at(px, py);
                    if (unit) {
                        src = texel(*draw.texture, int(std::floor(sx)), int(std::floor(sy)));
                    } else {
                        const double fx = sx - 0.5 - std::floor(sx - 0.5), fy = sy - 0.5 - std::floor(sy - 0.5);
                        const int x0 = int(std::floor(sx - 0.5)), y0 = int(std::floor(sy - 0.5));
                        auto a = texel(*draw.texture, x0, y0), b = texel(*draw.texture, x0 + 1, y0),
                             c = texel(*draw.texture, x0, y0 + 1), d = texel(*draw.texture, x0 + 1, y0 + 1);
                        for (int k = 0; k < 4; ++k)
                            src[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
                    }
                }
                for (int k = 0; k < 3; ++k) src[k] *= tint[k] / 255 * tint[3] / 255;
                src[3] *= tint[3] / 255;
                double* dst = &frame.pixels[(size_t(y) * frame.width + x) * 4];
                for (int k = 0; k < 4; ++k) {
                    if (draw.blend == Blend::Additive) {
                        if (k < 3) dst[k] = std::min(255.0, dst[k] + src[k]);
                    } else {
                        dst[k] = src[k] + dst[k] * (1 - src[3] / 255);
                    }
                }
            }
    }
}

struct Comparison {
    int worst = 0;     // the largest difference of any channel
    int compared = 0;  // pixels compared
    int changed = 0;   // pixels the draws changed
};

// Draws the calls on the device and on the reference over a cleared frame.
Comparison compare(int width, int height, const std::vector<Draw>& draws) {
    eng::SoftwareGraphics device(width, height);
    const Color4B background{30, 60, 90, 255};
    device.clear(background);
    Frame reference{width, height, std::vector<double>(size_t(width) * height * 4),
                    std::vector<bool>(size_t(width) * height)};
    for (size_t i = 0; i < reference.pixels.size(); i += 4)
        reference.pixels[i] = 30, reference.pixels[i + 1] = 60, reference.pixels[i + 2] = 90,
        reference.pixels[i + 3] = 255;
    std::vector<std::shared_ptr<eng::Texture>> textures;
    for (const Draw& draw : draws) {
        textures.push_back(draw.texture ? device.createTexture(*draw.texture) : nullptr);
        device.setBlend(draw.blend);
        device.setClip(draw.clip);
        device.drawGeometry(textures.back().get(), draw.vertices.data(), int(draw.vertices.size()), draw.indices.data(),
                            int(draw.indices.size()));
        referenceDraw(reference, draw);
    }
    const Image frame = device.readFrame();
    Comparison result;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &frame.pixels[(size_t(y) * width + x) * 4];
            result.changed += p[0] != 30 || p[1] != 60 || p[2] != 90;
            if (reference.unsure[size_t(y) * width + x]) continue;
            ++result.compared;
            for (int k = 0; k < 4; ++k) {
                const size_t i = (size_t(y) * width + x) * 4 + k;
                const int diff = std::abs(int(frame.pixels[i]) - int(std::lround(reference.pixels[i])));
                result.worst = std::max(result.worst, diff);
            }
        }
    return result;
}

// A w x h picture: a colour ramp with a hard-edged disc of half transparency and a transparent margin
// of `margin` pixels.
Image picture(int w, int h, int margin, bool opaque = false) {
    Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &image.pixels[(size_t(y) * w + x) * 4];
            const bool inMargin = x < margin || y < margin || x >= w - margin || y >= h - margin;
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            const bool disc = dx * dx + dy * dy < w * h / 16.0;
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = disc ? 255 : 40;
            p[3] = opaque ? 255 : inMargin ? 0 : disc ? 128 : 255;
        }
    return image;
}

// The quad of `texture` (whole) under the frame-pixel transform m, corners as the renderer emits
// them (node space y up: the texture's bottom row at node y = 0).
Draw quad(const Image* texture, const eng::Affine& m, Color4B c, Blend blend = Blend::Alpha) {
    const float w = texture ? float(texture->width) : 1, h = texture ? float(texture->height) : 1;
    Draw d;
    d.texture = texture;
    d.blend = blend;
    const float corner[4][4] = {{0, 0, 0, 1}, {w, 0, 1, 1}, {w, h, 1, 0}, {0, h, 0, 0}};
    for (const auto& k : corner) {
        eng::Vec2 p = m.apply(eng::Vec2{k[0], k[1]});
        d.vertices.push_back({p.x, p.y, c.r, c.g, c.b, c.a, k[2], k[3]});
    }
    d.indices = {0, 1, 2, 0, 2, 3};
    return d;
}

eng::Affine turned(double degrees, double sx, double sy, double tx, double ty) {
    const double a = degrees * M_PI / 180;
    return {float(std::cos(a) * sx),
            float(std::sin(a) * sx),
            float(-std::sin(a) * sy),
            float(std::cos(a) * sy),
            float(tx),
            float(ty)};
}

TEST(SpanRasterizer, MatchesThePlainReferenceOnEveryKindOfDraw) {
    const Image art = picture(40, 30, 3);
    const Image solid = picture(24, 16, 0, true);
    const Image spark = picture(8, 8, 1);
    const Image backdrop = picture(124, 104, 0, true);
    struct Case {
        const char* name;
        std::vector<Draw> draws;
    };
    Draw clipped = quad(&art, turned(-35, 9, 7, -157.7, 67.2), {255, 255, 255, 255});
    clipped.clip = eng::Rect(10.3f, 15.6f, 80, 70);
    Draw shaded;
    shaded.vertices = {{5, 5, 255, 0, 0, 255, 0, 0}, {100, 20, 0, 255, 0, 128, 0, 0}, {30, 90, 0, 0, 255, 200, 0, 0}};
    shaded.indices = {0, 1, 2};
    Draw split = quad(nullptr, {10, 0, 0, -10, 20.0f, 60.0f}, {200, 100, 50, 128});
    split.vertices[2].r = 201;  // two triangles of different colour: their shared diagonal is drawn once
    const std::vector<Case> cases = {
        {"turned picture, unequal scales", {quad(&art, turned(30, 1.5, 2.25, 50, 5), {255, 255, 255, 255})}},
        {"mirrored and tinted", {quad(&art, turned(200, -1.3, 0.8, 90, 70), {255, 128, 64, 180})}},
        {"unit-scale copies",
         {quad(&solid, {1, 0, 0, -1, 10.3f, 40.7f}, {255, 255, 255, 255}),
          quad(&art, {1, 0, 0, -1, 50.6f, 90.2f}, {255, 255, 255, 255}),
          quad(&solid, {1, 0, 0, -1, 70.0f, 30.0f}, {90, 255, 255, 100})}},
        {"magnified glow, additive",
         {quad(&spark, {6.5f, 0, 0, -6.5f, 20.2f, 80.1f}, {255, 120, 40, 90}, Blend::Additive),
          quad(&spark, {5, 0, 0, -5, 40.0f, 70.0f}, {255, 255, 255, 255}, Blend::Additive)}},
        {"magnified, unturned, tinted", {quad(&art, {2.7f, 0, 0, -1.9f, 5.3f, 95.2f}, {200, 255, 120, 220})}},
        {"minified, turned glow, additive",
         {quad(&art, turned(75, 0.4, 0.6, 50, 50), {255, 255, 255, 255}, Blend::Additive)}},
        {"clipped, reaching far past the frame", {clipped}},
        // The first draw decides whether the clear can be left out: wrongly left out, the frame's
        // previous content (zero) would show.
        {"opaque picture over the whole frame",
         {quad(&solid, {5, 0, 0, -6.25f, 0, 100}, {255, 255, 255, 255}),
          quad(&art, {1, 0, 0, -1, 50.6f, 90.2f}, {255, 255, 255, 255})}},
        {"full-frame draws that do not hide the clear",
         {quad(&solid, {5, 0, 0, -6.25f, 0, 100}, {255, 255, 255, 200}),
          quad(nullptr, {119.5f, 0, 0, -100, 0, 100}, {10, 200, 30, 255})}},
        {"faded and tinted backdrops over the whole frame",
         {quad(&backdrop, {1, 0, 0, -1, -2.0f, 102.0f}, {255, 255, 255, 200}),
          quad(&backdrop, {1, 0, 0, -1, -3.0f, 101.0f}, {120, 255, 60, 90})}},
        {"fill one pixel short of the frame", {quad(nullptr, {119, 0, 0, -100, 0, 100}, {10, 200, 30, 255})}},
        {"fill past the frame's edges, then a picture",
         {quad(nullptr, {130, 0, 0, -110, -5, 105}, {10, 200, 30, 255}),
          quad(&art, turned(30, 1.5, 2.25, 50, 5), {255, 255, 255, 255})}},
        {"fills",
         {quad(nullptr, {60, 0, 0, -50, -5.0f, 45.0f}, {10, 200, 30, 255}),
          quad(nullptr, turned(20, 50, 30, 40, 20), {250, 250, 250, 100}), split, shaded}},
    };
    for (const Case& c : cases) {
        const Comparison result = compare(120, 100, c.draws);
        EXPECT_LE(result.worst, 3) << c.name;
        EXPECT_GT(result.compared, 120 * 100 * 9 / 10) << c.name << ": too few pixels compared";
        EXPECT_GT(result.changed, 150) << c.name << ": the draws show";
    }
}

TEST(SpanRasterizer, TheRendererTrimsTransparentMarginsWithoutChangingThePicture) {
    // A turned sprite under exact-fit scaling (a 9:16 design on a 1:2 frame) through the renderer, which
    // draws only the texture's visible part, against the reference drawing the whole quad.
    const int width = 90, height = 180;
    const Image art = picture(40, 30, 6);
    eng::SoftwareGraphics device(width, height);
    eng::Renderer renderer(device);
    auto texture = device.createTexture(art);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->visibleBounds(), eng::Rect(5, 5, 30, 20));
    const eng::Affine designToPixels{width / 90.0f, 0, 0, -height / 160.0f, 0, float(height)};
    const eng::Affine world = turned(-25, 1.4, 0.9, 20, 60);
    renderer.beginFrame({30, 60, 90, 255}, designToPixels);
    renderer.drawQuad(texture.get(), eng::Rect(0, 0, 40, 30), world, {255, 255, 255, 230});
    renderer.endFrame();
    const Image trimmed = device.readFrame();

    Frame reference{width, height, std::vector<double>(size_t(width) * height * 4),
                    std::vector<bool>(size_t(width) * height)};
    for (size_t i = 0; i < reference.pixels.size(); i += 4)
        reference.pixels[i] = 30, reference.pixels[i + 1] = 60, reference.pixels[i + 2] = 90,
        reference.pixels[i + 3] = 255;
    referenceDraw(reference, quad(&art, designToPixels * world, {255, 255, 255, 230}));
    int worst = 0, drawn = 0;
    for (size_t i = 0; i < trimmed.pixels.size(); ++i) {
        if (reference.unsure[i / 4]) continue;
        worst = std::max(worst, std::abs(int(trimmed.pixels[i]) - int(std::lround(reference.pixels[i]))));
        drawn += i % 4 == 0 && trimmed.pixels[i] != 30;
    }
    EXPECT_LE(worst, 3);
    EXPECT_GT(drawn, 500) << "the sprite is on the frame";
}

TEST(SpanRasterizer, OpaquePicturesAndFillsAreStoredNotBlended) {
    eng::SoftwareGraphics device(64, 48);
    const Image solid = picture(20, 10, 0, true);
    const Image art = picture(20, 10, 2);
    auto opaque = device.createTexture(solid), translucent = device.createTexture(art);
    device.clear({0, 0, 0, 255});
    const auto draw = [&](const eng::Texture* t, const eng::Affine& m, Color4B c) {
        Draw d = quad(t == opaque.get() ? &solid : &art, m, c);
        device.drawGeometry(t, d.vertices.data(), 4, d.indices.data(), 6);
    };
    draw(opaque.get(), {1, 0, 0, -1, 3, 20}, {255, 255, 255, 255});
    EXPECT_EQ(device.fillCounts().copied, 64u * 48 + 200) << "the clear, then an opaque picture at unit scale";
    EXPECT_EQ(device.fillCounts().blended, 0u);
    draw(opaque.get(), {1, 0, 0, -1, 30, 20}, {255, 255, 255, 254});
    draw(translucent.get(), {1, 0, 0, -1, 3, 40}, {255, 255, 255, 255});
    EXPECT_EQ(device.fillCounts().blended, 400u) << "faded, or with transparent pixels: blended";
    device.clear({0, 0, 0, 255});
    draw(opaque.get(), {3.2f, 0, 0, -4.8f, 0, 48}, {255, 255, 255, 255});
    EXPECT_EQ(device.fillCounts().copied + device.fillCounts().blended, 64u * 48)
        << "under an opaque picture over the whole frame the clear is not drawn";
    device.clear({0, 0, 255, 255});
    Draw endless = quad(nullptr, {1, 0, 0, -1, 0, 1}, {10, 200, 30, 255});
    for (Vertex& v : endless.vertices)
        v.x = std::copysign(INFINITY, v.x - 0.5f), v.y = std::copysign(INFINITY, v.y - 0.5f);
    device.drawGeometry(nullptr, endless.vertices.data(), 4, endless.indices.data(), 6);
    EXPECT_EQ(device.readFrame().pixels[2], 255) << "a fill that cannot be drawn leaves the clear, not the last frame";
}

}  // namespace
