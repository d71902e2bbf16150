// SDL renderer implementation of the graphics device: one SDL_RenderGeometryRaw call per batch (in
// software frames, rectangles go as rotated copies, see SdlGraphics.h).
#include "engine/backends/sdl/SdlGraphics.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/base/Log.h"

namespace eng {

SdlTexture::SdlTexture(SDL_Texture* texture, int width, int height, std::string name)
    : Texture(width, height, std::move(name)), texture_(texture) {}

SdlTexture::~SdlTexture() {
    SDL_DestroyTexture(texture_);
}

SdlGraphics::SdlGraphics(SDL_Renderer* renderer, int frameWidth, int frameHeight, bool toWindow)
    : renderer_(renderer),
      width_(frameWidth),
      height_(frameHeight),
      drawable_(0, 0, static_cast<float>(frameWidth), static_cast<float>(frameHeight)) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    if (toWindow) {
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width_, height_);
        ok_ = target_ && SDL_SetRenderTarget(renderer_, target_) == 0 && SDL_SetRenderTarget(renderer_, nullptr) == 0;
        if (!ok_) logDebug(std::string("graphics: no frame target: ") + SDL_GetError());
    }
}

SdlGraphics::~SdlGraphics() {
    if (target_) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_DestroyTexture(target_);
    }
}

std::shared_ptr<Texture> SdlGraphics::loadTexture(const std::string& path, const std::string& name) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) return nullptr;
    // OpenGL ES renderers (browser, Android) draw a texture without alpha (a JPEG) as transparent.
    if (!SDL_ISPIXELFORMAT_ALPHA(surface->format->format) && !SDL_ISPIXELFORMAT_INDEXED(surface->format->format)) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) return nullptr;
        surface = rgba;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return std::make_shared<SdlTexture>(texture, w, h, name);
}

std::shared_ptr<Texture> SdlGraphics::createTexture(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return std::make_shared<SdlTexture>(texture, image.width, image.height, "");
}

void SdlGraphics::useFrameTarget() {
    if (target_ && SDL_GetRenderTarget(renderer_) != target_) SDL_SetRenderTarget(renderer_, target_);
}

void SdlGraphics::clear(Color4B c) {
    useFrameTarget();
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void SdlGraphics::drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount,
                               const int* indices, int indexCount) {
    if (vertexCount <= 0) return;
    useFrameTarget();
    SDL_Texture* sdlTexture = texture ? static_cast<const SdlTexture*>(texture)->sdl() : nullptr;
    // Textures rest in normal blending; an additive batch switches its texture only while it draws.
    struct BlendScope {
        SDL_Texture* texture;
        bool additive;
        ~BlendScope() {
            if (texture && additive) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        }
    } scope{sdlTexture, blend_ == Blend::Additive};
    if (scope.texture && scope.additive) SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_ADD);
    if (!software_) {
        drawTriangles(sdlTexture, vertices, vertexCount, indices, indexCount);
        return;
    }
    // Software rendering: rectangles as copies or fills, whatever is left as clipped triangles, in order.
    std::vector<int>& rest = pendingIndices_;
    rest.clear();
    RectCopy copy;
    RectFill fill;
    for (int i = 0; i + 2 < indexCount;) {
        const bool asCopy = sdlTexture && i + 5 < indexCount && quadAsRectCopy(vertices, indices + i, copy);
        const bool asFill = !sdlTexture && i + 5 < indexCount && quadAsRectFill(vertices, indices + i, fill);
        if (asCopy || asFill) {
            drawTriangles(sdlTexture, vertices, vertexCount, rest.data(), static_cast<int>(rest.size()));
            rest.clear();
            if (asCopy) drawCopy(sdlTexture, texture->width(), texture->height(), copy);
            else drawFill(fill);
            i += 6;
        } else {
            rest.insert(rest.end(), indices + i, indices + i + 3);
            i += 3;
        }
    }
    drawTriangles(sdlTexture, vertices, vertexCount, rest.data(), static_cast<int>(rest.size()));
}

void SdlGraphics::drawCopy(SDL_Texture* texture, int textureWidth, int textureHeight, const RectCopy& c) {
    SDL_Rect src{static_cast<int>(std::lround(c.u0 * textureWidth)), static_cast<int>(std::lround(c.v0 * textureHeight)),
                 static_cast<int>(std::lround((c.u1 - c.u0) * textureWidth)),
                 static_cast<int>(std::lround((c.v1 - c.v0) * textureHeight))};
    if (src.w <= 0 || src.h <= 0) return;
    SDL_FRect dst{c.centerX - c.width / 2, c.centerY - c.height / 2, c.width, c.height};
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, c.angle, nullptr,
                      c.flipVertical ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
}

void SdlGraphics::drawFill(const RectFill& f) {
    SDL_FRect rect{f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0};
    SDL_SetRenderDrawColor(renderer_, f.r, f.g, f.b, f.a);
    SDL_RenderFillRectF(renderer_, &rect);
}

void SdlGraphics::drawTriangles(SDL_Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                                int indexCount) {
    if (indexCount <= 0) return;
    if (software_ && clipTriangles(vertices, vertexCount, indices, indexCount, drawable_, clipped_)) {
        if (clipped_.indices.empty()) return;
        vertices = clipped_.vertices.data();
        vertexCount = static_cast<int>(clipped_.vertices.size());
        indices = clipped_.indices.data();
        indexCount = static_cast<int>(clipped_.indices.size());
    }
    const auto* bytes = reinterpret_cast<const char*>(vertices);
    auto submit = [&](const int* first, int count) {
        SDL_RenderGeometryRaw(renderer_, texture, reinterpret_cast<const float*>(bytes + offsetof(Vertex, x)),
                              sizeof(Vertex), reinterpret_cast<const SDL_Color*>(bytes + offsetof(Vertex, r)),
                              sizeof(Vertex), reinterpret_cast<const float*>(bytes + offsetof(Vertex, u)),
                              sizeof(Vertex), vertexCount, first, count, sizeof(int));
    };
    if (!software_) {
        submit(indices, indexCount);
        return;
    }
    // One triangle a call: given two triangles that share an edge, SDL's software renderer takes them
    // for a rectangle, and draws the wrong one when they are not.
    for (int i = 0; i + 2 < indexCount; i += 3) submit(indices + i, 3);
}

void SdlGraphics::setClip(std::optional<Rect> pixels) {
    drawable_ = Rect(0, 0, static_cast<float>(width_), static_cast<float>(height_));
    useFrameTarget();
    if (!pixels) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    int x0 = static_cast<int>(std::floor(pixels->minX())), y0 = static_cast<int>(std::floor(pixels->minY()));
    int x1 = static_cast<int>(std::ceil(pixels->maxX())), y1 = static_cast<int>(std::ceil(pixels->maxY()));
    SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_Rect frame{0, 0, width_, height_};
    SDL_Rect visible;
    if (SDL_IntersectRect(&rect, &frame, &visible))
        drawable_ = Rect(static_cast<float>(visible.x), static_cast<float>(visible.y), static_cast<float>(visible.w),
                         static_cast<float>(visible.h));
    else
        drawable_ = Rect();
    if (rect.w == 0 || rect.h == 0) rect = {-1, -1, 1, 1};  // nothing visible (an empty rect would disable clipping)
    SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlGraphics::setBlend(Blend blend) {
    blend_ = blend;
    SDL_SetRenderDrawBlendMode(renderer_, blend == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
}

void SdlGraphics::present() {
    if (!target_) {
        SDL_RenderFlush(renderer_);
        return;
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dest = frameRectInWindow();
    SDL_RenderCopy(renderer_, target_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
}

SDL_Rect SdlGraphics::frameRectInWindow() const {
    int ww = width_, wh = height_;
    if (target_) SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    double scale = std::min(static_cast<double>(ww) / width_, static_cast<double>(wh) / height_);
    int w = static_cast<int>(std::lround(width_ * scale)), h = static_cast<int>(std::lround(height_ * scale));
    return {(ww - w) / 2, (wh - h) / 2, w, h};
}

Image SdlGraphics::readFrame() {
    Image image;
    image.width = width_;
    image.height = height_;
    image.pixels.resize(static_cast<size_t>(width_) * height_ * 4);
    useFrameTarget();
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), width_ * 4) != 0) {
        logDebug(std::string("graphics: cannot read the frame: ") + SDL_GetError());
        return {};
    }
    return image;
}

bool SdlGraphics::saveFramePng(const std::string& path) {
    Image image = readFrame();
    if (image.pixels.empty()) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace eng
