// SDL renderer implementation of the graphics device: one SDL_RenderGeometryRaw call per batch.
#include "engine/backends/sdl/SdlGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/base/Log.h"

namespace eng {

// Draws batches of triangles through an SDL renderer, either straight to its output or into a
// frame-sized target texture. Drawing, clearing, clipping and reading back first bind that target
// if there is one; present() then leaves it, scales it into the window and shows it. Both ways of
// making a texture end in the private createTexture(), which uploads the pixels and measures their
// alpha. The blend mode is shared state: setBlend() applies it to untextured drawing, and
// drawGeometry() to textures.
SdlTexture::SdlTexture(SDL_Texture* texture, int width, int height, std::string name)
    : Texture(width, height, std::move(name)), texture_(texture) {}

SdlTexture::~SdlTexture() { SDL_DestroyTexture(texture_); }

SdlGraphics::SdlGraphics(SDL_Renderer* renderer, int frameWidth, int frameHeight, bool toWindow)
    : renderer_(renderer), width_(frameWidth), height_(frameHeight) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (toWindow) {
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width_, height_);
        // Binding the target once proves that the renderer can draw into it, and binding nullptr
        // afterwards gives the window back. Without `toWindow` no target is made and ok_ stays
        // true.
        ok_ = target_ && SDL_SetRenderTarget(renderer_, target_) == 0 && SDL_SetRenderTarget(renderer_, nullptr) == 0;
        if (!ok_) logDebug(std::string("graphics: no frame target: ") + SDL_GetError());
    }
}

SdlGraphics::~SdlGraphics() {
    if (target_) {
        // The target is unbound before it is destroyed. The renderer is not destroyed here, and
        // must still exist at this point.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_DestroyTexture(target_);
    }
}

std::shared_ptr<Texture> SdlGraphics::loadTexture(const std::string& path, const std::string& name, std::string& why) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // One limit has to hold for both sides, so the smaller is passed: a renderer allowing 8192 by
    // 4096 gives 4096.
    return decodeTexture(
        path, std::min(info.max_texture_width, info.max_texture_height), why,
        [&](const uint8_t* rgba, int pitch, int w, int h, int) { return createTexture(rgba, pitch, w, h, name); });
}

std::shared_ptr<Texture> SdlGraphics::createTexture(const Image& image) {
    // The upload reads width * height * 4 bytes, so a shorter buffer is refused: a 2 by 2 image
    // needs 16. The size_t cast keeps the product from overflowing an int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return nullptr;
    return createTexture(image.pixels.data(), image.width * 4, image.width, image.height, "");
}

std::shared_ptr<Texture> SdlGraphics::createTexture(const void* rgba, int pitch, int width, int height,
                                                    const std::string& name) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, rgba, pitch);
    // This is the resting blend mode that drawGeometry() counts on and restores after an additive
    // batch.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    auto result = std::make_shared<SdlTexture>(texture, width, height, name);
    // The alpha is measured from the caller's pixels, since a static texture offers no simple way
    // to read them back.
    result->measure(rgba, pitch);
    return result;
}

void SdlGraphics::useFrameTarget() {
    // present() leaves the window bound, so the first operation of the next frame switches back
    // here; later ones find the target already in place.
    if (target_ && SDL_GetRenderTarget(renderer_) != target_) SDL_SetRenderTarget(renderer_, target_);
}

void SdlGraphics::clear(Color4B c) {
    useFrameTarget();
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void SdlGraphics::drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    useFrameTarget();
    SDL_Texture* sdlTexture = texture ? static_cast<const SdlTexture*>(texture)->sdl() : nullptr;
    // Textures rest in normal blending; an additive batch switches its texture only while it draws.
    const bool additive = sdlTexture && blend_ == Blend::Additive;
    // SDL blends textured geometry by the texture's own mode and ignores the renderer's draw mode,
    // so additive drawing must be set on the texture itself.
    if (additive) SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_ADD);
    const auto* bytes = reinterpret_cast<const char*>(vertices);
    // The vertices are interleaved: three pointers into the same array step by sizeof(Vertex) to
    // find position, colour and texture coordinates. This needs r, g, b and a to lie side by side
    // in Vertex, in SDL_Color's order.
    SDL_RenderGeometryRaw(renderer_, sdlTexture, reinterpret_cast<const float*>(bytes + offsetof(Vertex, x)),
                          sizeof(Vertex), reinterpret_cast<const SDL_Color*>(bytes + offsetof(Vertex, r)),
                          sizeof(Vertex), reinterpret_cast<const float*>(bytes + offsetof(Vertex, u)), sizeof(Vertex),
                          vertexCount, indices, indexCount, sizeof(int));
    if (additive) SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_BLEND);
}

void SdlGraphics::setClip(std::optional<Rect> pixels) {
    // SDL applies a clip to the target bound at the time, so the frame's target must come first.
    useFrameTarget();
    if (!pixels) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // Rounding outwards keeps partly covered pixels: 10.4 to 20.2 becomes 10 to 21, a width of 11.
    int x0 = static_cast<int>(std::floor(pixels->minX())), y0 = static_cast<int>(std::floor(pixels->minY()));
    int x1 = static_cast<int>(std::ceil(pixels->maxX())), y1 = static_cast<int>(std::ceil(pixels->maxY()));
    SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (rect.w == 0 || rect.h == 0) rect = {-1, -1, 1, 1};  // nothing visible (an empty rect would disable clipping)
    SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlGraphics::setBlend(Blend blend) {
    blend_ = blend;
    // The renderer's draw mode governs batches without a texture; blend_ is kept for those with
    // one.
    SDL_SetRenderDrawBlendMode(renderer_, blend == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
}

void SdlGraphics::present() {
    // With no target the frame is already in the renderer's output, so it is enough to carry out
    // the queued commands.
    if (!target_) {
        SDL_RenderFlush(renderer_);
        return;
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    // Black fills the bars left around the frame when the window has another shape.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dest = frameRectInWindow();
    SDL_RenderCopy(renderer_, target_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
}

SDL_Rect SdlGraphics::frameRectInWindow() const {
    // Without a target the frame is its own output, so it is fitted into its own size.
    int ww = width_, wh = height_;
    if (target_) SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    return fitFrame(width_, height_, ww, wh);
}

Image SdlGraphics::readFrame() {
    Image image;
    image.width = width_;
    image.height = height_;
    image.pixels.resize(static_cast<size_t>(width_) * height_ * 4);
    useFrameTarget();
    // Rows are written without padding, width_ * 4 bytes each. On failure the half-prepared image
    // is dropped and an empty one returned.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), width_ * 4) != 0) {
        logDebug(std::string("graphics: cannot read the frame: ") + SDL_GetError());
        return {};
    }
    return image;
}

}  // namespace eng
