// The batched drawing path: CPU-transformed quads and triangles, one device call per texture run.
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/render/Texture.h"

namespace eng {

Renderer::Renderer(GraphicsDevice& device) : device_(device) {}

void Renderer::beginFrame(Color4B clear, const Affine& designToPixels) {
    designToPixels_ = output_ * designToPixels;
    vertices_.clear();
    indices_.clear();
    clips_.clear();
    batchTexture_ = nullptr;
    quads_ = calls_ = 0;
    device_.setClip(std::nullopt);
    blend_ = Blend::Alpha;
    device_.setBlend(blend_);
    device_.clear(clear);
}

void Renderer::endFrame() { flush(); }

void Renderer::flush() {
    if (vertices_.empty()) return;
    device_.drawGeometry(batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                         static_cast<int>(indices_.size()));
    ++calls_;
    vertices_.clear();
    indices_.clear();
}

void Renderer::setTexture(const Texture* texture) {
    if (texture != batchTexture_) flush();
    batchTexture_ = texture;
}

namespace {
Vertex vertexAt(const Affine& m, Vec2 p, Color4B c, float u, float v) {
    Vec2 q = m.apply(p);
    return {q.x, q.y, c.r, c.g, c.b, c.a, u, v};
}
}  // namespace

void Renderer::drawQuad(const Texture* texture, Rect rect, const Affine& world, Color4B color) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return;
    // Only the texture's visible part is drawn: a transparent margin costs no fill.
    const Rect& visible = texture->visibleBounds();
    float x0 = std::max(rect.minX(), visible.minX()), x1 = std::min(rect.maxX(), visible.maxX());
    float y0 = std::max(rect.minY(), visible.minY()), y1 = std::min(rect.maxY(), visible.maxY());
    if (x1 <= x0 || y1 <= y0) return;
    setTexture(texture);
    Affine m = designToPixels_ * world;
    // Node space runs bottom to top over the rectangle, texture rows top to bottom.
    float left = x0 - rect.minX(), right = x1 - rect.minX();
    float bottom = rect.maxY() - y1, top = rect.maxY() - y0;
    float u0 = x0 / texture->width(), u1 = x1 / texture->width();
    float vTop = y0 / texture->height(), vBottom = y1 / texture->height();
    int base = static_cast<int>(vertices_.size());
    vertices_.push_back(vertexAt(m, {left, bottom}, color, u0, vBottom));
    vertices_.push_back(vertexAt(m, {right, bottom}, color, u1, vBottom));
    vertices_.push_back(vertexAt(m, {right, top}, color, u1, vTop));
    vertices_.push_back(vertexAt(m, {left, top}, color, u0, vTop));
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    ++quads_;
}

void Renderer::drawSolid(Rect area, const Affine& world, Color4B color) {
    setTexture(nullptr);
    Affine m = designToPixels_ * world;
    int base = static_cast<int>(vertices_.size());
    vertices_.push_back(vertexAt(m, {area.minX(), area.minY()}, color, 0, 0));
    vertices_.push_back(vertexAt(m, {area.maxX(), area.minY()}, color, 0, 0));
    vertices_.push_back(vertexAt(m, {area.maxX(), area.maxY()}, color, 0, 0));
    vertices_.push_back(vertexAt(m, {area.minX(), area.maxY()}, color, 0, 0));
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    ++quads_;
}

void Renderer::drawTriangles(const std::vector<Vec2>& points, const Affine& world, Color4B color) {
    if (points.size() < 3) return;
    setTexture(nullptr);
    Affine m = designToPixels_ * world;
    size_t usable = points.size() - points.size() % 3;
    for (size_t i = 0; i < usable; ++i) {
        indices_.push_back(static_cast<int>(vertices_.size()));
        vertices_.push_back(vertexAt(m, points[i], color, 0, 0));
    }
}

void Renderer::setBlend(Blend blend) {
    if (blend == blend_) return;
    flush();
    blend_ = blend;
    device_.setBlend(blend);
}

void Renderer::pushClip(Rect worldRect) {
    flush();
    if (!clips_.empty()) {
        const Rect& outer = clips_.back();
        float x0 = std::max(outer.minX(), worldRect.minX()), y0 = std::max(outer.minY(), worldRect.minY());
        float x1 = std::min(outer.maxX(), worldRect.maxX()), y1 = std::min(outer.maxY(), worldRect.maxY());
        worldRect = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    clips_.push_back(worldRect);
    device_.setClip(designToPixels_.apply(worldRect));
}

void Renderer::popClip() {
    if (clips_.empty()) return;
    flush();
    clips_.pop_back();
    if (clips_.empty()) device_.setClip(std::nullopt);
    else device_.setClip(designToPixels_.apply(clips_.back()));
}

}  // namespace eng
