// The batched drawing path: CPU-transformed quads and triangles, one device call per texture run.
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Texture.h"

namespace eng {

Renderer::Renderer(GraphicsDevice& device) : device_(device) {}

void Renderer::beginFrame(Color4B clear, const Affine& designToPixels, Size frameSize) {
    designToPixels_ = output_ * designToPixels;
    outputArea_.reset();
    if (frameSize.width > 0 && frameSize.height > 0)
        outputArea_ = output_.apply(Rect(0, 0, frameSize.width, frameSize.height));
    inLayer_ = false;
    vertices_.clear();
    indices_.clear();
    clips_.clear();
    batchTexture_ = nullptr;
    quads_ = calls_ = 0;
    blend_ = Blend::Alpha;
    device_.setBlend(blend_);
    device_.clear(clear);
    applyClip();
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
// The layer's resolution against the frame's, and the share of the direct drawing's fill that a layer
// may cost at most, its clearing and adding included, to be used.
constexpr float kLayerScale = 1.0f / 3;
constexpr float kLayerWorth = 0.8f;
// Side of the tiles (output pixels) by which the layer is added only where something was drawn, and
// the margin around each draw that its filtering (in the layer and adding it) may reach.
constexpr float kTile = 32;
constexpr float kFilterReach = 3;

Vertex vertexAt(const Affine& m, Vec2 p, Color4B c, float u, float v) {
    Vec2 q = m.apply(p);
    return {q.x, q.y, c.r, c.g, c.b, c.a, u, v};
}
}  // namespace

void Renderer::drawQuad(const Texture* texture, Rect rect, const Affine& world, Color4B color) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return;
    const float w = float(texture->width()), h = float(texture->height());
    if (rect == Rect(0, 0, w, h) && worthShape(*texture, world)) {
        drawShape(*texture, world, color);
        return;
    }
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
    float u0 = x0 / w, u1 = x1 / w;
    float vTop = y0 / h, vBottom = y1 / h;
    int base = static_cast<int>(vertices_.size());
    vertices_.push_back(vertexAt(m, {left, bottom}, color, u0, vBottom));
    vertices_.push_back(vertexAt(m, {right, bottom}, color, u1, vBottom));
    vertices_.push_back(vertexAt(m, {right, top}, color, u1, vTop));
    vertices_.push_back(vertexAt(m, {left, top}, color, u0, vTop));
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    ++quads_;
    if (inLayer_) markLit(static_cast<size_t>(base));
}

bool Renderer::worthShape(const Texture& texture, const Affine& world) const {
    const Texture::Shape& shape = texture.shape();
    if (shape.triangles.empty() || !device_.fillsClearTexels()) return false;
    // The fill it leaves out, in the pixels it is drawn to, against what its extra triangles cost.
    const Affine m = designToPixels_ * world;
    const float pixels = std::fabs(m.a * m.d - m.b * m.c) * (inLayer_ ? kLayerScale * kLayerScale : 1);
    const Rect& box = texture.visibleBounds();
    const float saved = (box.size.width * box.size.height - shape.area) * pixels;
    return saved > kTriangleFill * (float(shape.triangles.size() / 3) - 2);
}

void Renderer::drawShape(const Texture& texture, const Affine& world, Color4B color) {
    setTexture(&texture);
    const Affine m = designToPixels_ * world;
    const float w = float(texture.width()), h = float(texture.height());
    const int base = static_cast<int>(vertices_.size());
    for (const Vec2& p : texture.shape().points)
        vertices_.push_back(vertexAt(m, {p.x, h - p.y}, color, p.x / w, p.y / h));
    for (int i : texture.shape().triangles) indices_.push_back(base + i);
    ++quads_;
    if (inLayer_) markLit(static_cast<size_t>(base));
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
    if (inLayer_) markLit(static_cast<size_t>(base));
}

void Renderer::drawTriangles(const std::vector<Vec2>& points, const Affine& world, Color4B color) {
    if (points.size() < 3) return;
    setTexture(nullptr);
    Affine m = designToPixels_ * world;
    size_t usable = points.size() - points.size() % 3;
    const size_t first = vertices_.size();
    for (size_t i = 0; i < usable; ++i) {
        indices_.push_back(static_cast<int>(vertices_.size()));
        vertices_.push_back(vertexAt(m, points[i], color, 0, 0));
    }
    if (inLayer_) markLit(first);
}

void Renderer::setBlend(Blend blend) {
    if (blend == blend_) return;
    flush();
    blend_ = blend;
    device_.setBlend(blend);
}

bool Renderer::beginLightLayer(Rect bounds, const Affine& world, float fill) {
    if (inLayer_ || !clips_.empty()) return false;
    const Affine m = designToPixels_ * world;
    Rect box = m.apply(bounds);
    float x0 = std::floor(box.minX()) - 1, y0 = std::floor(box.minY()) - 1;
    float x1 = std::ceil(box.maxX()) + 1, y1 = std::ceil(box.maxY()) + 1;
    if (outputArea_) {
        x0 = std::max(x0, std::floor(outputArea_->minX())), y0 = std::max(y0, std::floor(outputArea_->minY()));
        x1 = std::min(x1, std::ceil(outputArea_->maxX())), y1 = std::min(y1, std::ceil(outputArea_->maxY()));
    }
    if (x1 <= x0 || y1 <= y0) return false;
    const float area = (x1 - x0) * (y1 - y0);
    const float pixels = fill * std::fabs(m.a * m.d - m.b * m.c);
    // Without the layer the draws cost `pixels`; with it a scaled share of them, plus the layer's area
    // once to add it (and a scaled share to clear it).
    const float share = kLayerScale * kLayerScale;
    if (pixels * share + area * (1 + share) > kLayerWorth * pixels) return false;
    flush();
    // The layer lies within the frame; in it, the frame's clip (in output pixels) would not fit.
    device_.setClip(std::nullopt);
    if (!device_.beginLightLayer(Rect(x0, y0, x1 - x0, y1 - y0), kLayerScale)) {
        applyClip();
        return false;
    }
    inLayer_ = true;
    layerArea_ = Rect(x0, y0, x1 - x0, y1 - y0);
    layerColumns_ = static_cast<int>(std::ceil((x1 - x0) / kTile));
    layerRows_ = static_cast<int>(std::ceil((y1 - y0) / kTile));
    litTiles_.assign(static_cast<size_t>(layerColumns_) * layerRows_, 0);
    setBlend(Blend::Additive);
    return true;
}

void Renderer::endLightLayer() {
    if (!inLayer_) return;
    flush();
    inLayer_ = false;
    // Runs of lit tiles, row by row.
    litRects_.clear();
    for (int row = 0; row < layerRows_; ++row) {
        const uint8_t* lit = litTiles_.data() + static_cast<size_t>(row) * layerColumns_;
        for (int c = 0; c < layerColumns_;) {
            if (!lit[c]) {
                ++c;
                continue;
            }
            const int from = c;
            while (c < layerColumns_ && lit[c]) ++c;
            const float x0 = layerArea_.minX() + from * kTile, y0 = layerArea_.minY() + row * kTile;
            const float x1 = std::min(layerArea_.maxX(), layerArea_.minX() + c * kTile);
            const float y1 = std::min(layerArea_.maxY(), y0 + kTile);
            litRects_.push_back(Rect(x0, y0, x1 - x0, y1 - y0));
        }
    }
    device_.endLightLayer(litRects_);
    applyClip();
}

void Renderer::markLit(size_t firstVertex) {
    if (firstVertex >= vertices_.size()) return;
    float x0 = vertices_[firstVertex].x, x1 = x0, y0 = vertices_[firstVertex].y, y1 = y0;
    for (size_t i = firstVertex; i < vertices_.size(); ++i) {
        x0 = std::min(x0, vertices_[i].x), x1 = std::max(x1, vertices_[i].x);
        y0 = std::min(y0, vertices_[i].y), y1 = std::max(y1, vertices_[i].y);
    }
    const auto tile = [](float v, float origin, int count) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / kTile)), 0, count - 1);
    };
    if (!(x1 + kFilterReach > layerArea_.minX() && x0 - kFilterReach < layerArea_.maxX() &&
          y1 + kFilterReach > layerArea_.minY() && y0 - kFilterReach < layerArea_.maxY()))
        return;
    const int c0 = tile(x0 - kFilterReach, layerArea_.minX(), layerColumns_);
    const int c1 = tile(x1 + kFilterReach, layerArea_.minX(), layerColumns_);
    const int r0 = tile(y0 - kFilterReach, layerArea_.minY(), layerRows_);
    const int r1 = tile(y1 + kFilterReach, layerArea_.minY(), layerRows_);
    for (int r = r0; r <= r1; ++r)
        std::fill_n(litTiles_.begin() + static_cast<ptrdiff_t>(r) * layerColumns_ + c0, c1 - c0 + 1, uint8_t(1));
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
    applyClip();
}

void Renderer::popClip() {
    if (clips_.empty()) return;
    flush();
    clips_.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    std::optional<Rect> clip = outputArea_;
    if (!clips_.empty()) {
        const Rect inner = designToPixels_.apply(clips_.back());
        if (clip) {
            const float x0 = std::max(clip->minX(), inner.minX()), y0 = std::max(clip->minY(), inner.minY());
            const float x1 = std::min(clip->maxX(), inner.maxX()), y1 = std::min(clip->maxY(), inner.maxY());
            clip = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
        } else {
            clip = inner;
        }
    }
    device_.setClip(clip);
}

}  // namespace eng
