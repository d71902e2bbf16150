// The CPU frame: textures kept as premultiplied words, triangles handed to the span rasteriser.
#include "engine/backends/sdl/SoftwareGraphics.h"

#include <algorithm>
#include <cmath>

#include "engine/backends/sdl/ImageDecode.h"
#include "engine/base/Log.h"

namespace eng {

SoftwareGraphics::SoftwareGraphics(int frameWidth, int frameHeight, SDL_Window* window)
    : width_(frameWidth),
      height_(frameHeight),
      frame_(static_cast<size_t>(std::max(0, frameWidth)) * std::max(0, frameHeight)),
      clip_{0, 0, frameWidth, frameHeight},
      window_(window) {}

SoftwareGraphics::~SoftwareGraphics() {
    if (frameSurface_) SDL_FreeSurface(frameSurface_);
}

std::shared_ptr<Texture> SoftwareGraphics::loadTexture(const std::string& path, const std::string& name,
                                                       std::string& why) {
    const std::optional<ImageHeader> header = readImageHeader(path, 0, why);
    if (!header && !why.empty()) return nullptr;
    if (header) {
        auto texture = std::make_shared<SoftwareTexture>(header->width, header->height, name);
        std::erase_if(waiting_, [](const Waiting& w) { return w.texture.expired(); });
        waiting_.push_back({texture, path});
        return texture;
    }
    return decodeTexture(path, 0, why, [&](const uint8_t* rgba, int pitch, int w, int h, int) {
        return std::make_shared<SoftwareTexture>(rgba, pitch, w, h, name);
    });
}

void SoftwareGraphics::giveWaitingPixels(const Texture* texture) {
    const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                 [&](const Waiting& w) { return w.texture.lock().get() == texture; });
    if (it == waiting_.end()) return;
    const std::shared_ptr<SoftwareTexture> picture = it->texture.lock();
    const std::string path = it->path;
    waiting_.erase(it);
    std::string why = "its pixels do not match its header";
    decodeTexture(path, 0, why, [&](const uint8_t* rgba, int pitch, int w, int h, int) {
        if (w == picture->width() && h == picture->height()) picture->fill(rgba, pitch);
        return nullptr;
    });
    if (picture->filled()) return;
    picture->fill(nullptr, 0);
    logOnce("image:" + picture->name(), "image file " + picture->name() + " not loaded: " + why);
}

std::shared_ptr<Texture> SoftwareGraphics::createTexture(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return nullptr;
    return std::make_shared<SoftwareTexture>(image.pixels.data(), image.width * 4, image.width, image.height, "");
}

void SoftwareGraphics::clear(Color4B c) {
    counts_ = {};
    pendingFill_ = premultiply(c.r, c.g, c.b, c.a);
}

void SoftwareGraphics::settleFill() {
    if (!pendingFill_) return;
    std::fill(frame_.begin(), frame_.end(), *pendingFill_);
    counts_.copied += frame_.size();
    pendingFill_.reset();
}

bool SoftwareGraphics::coversFrame(const Vertex* vertices, int vertexCount, const int* indices, int indexCount) const {
    if (blend_ != Blend::Alpha || clip_.x0 != 0 || clip_.y0 != 0 || clip_.x1 != width_ || clip_.y1 != height_)
        return false;
    // The first two triangles: an upright rectangle over the whole frame, of one colour.
    if (indexCount < 6) return false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int k = 0; k < 6; ++k) {
        if (indices[k] < 0 || indices[k] >= vertexCount) return false;
        const Vertex& v = vertices[indices[k]];
        const Vertex& first = vertices[indices[0]];
        if (v.a != first.a || v.r != first.r || v.g != first.g || v.b != first.b) return false;
        // Finite and within reach: the rasteriser draws nothing of a polygon with a corner that is not.
        if (!(std::fabs(v.x) < 1e7f && std::fabs(v.y) < 1e7f)) return false;
        x0 = k ? std::min(x0, v.x) : v.x, x1 = k ? std::max(x1, v.x) : v.x;
        y0 = k ? std::min(y0, v.y) : v.y, y1 = k ? std::max(y1, v.y) : v.y;
    }
    // Both triangles are halves of that rectangle: corners at its extremes, half its area each.
    for (int t = 0; t < 6; t += 3) {
        const Vertex &a = vertices[indices[t]], &b = vertices[indices[t + 1]], &c = vertices[indices[t + 2]];
        for (const Vertex* v : {&a, &b, &c})
            if ((v->x != x0 && v->x != x1) || (v->y != y0 && v->y != y1)) return false;
        const double area = std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y));
        if (area < 0.999 * double(x1 - x0) * (y1 - y0)) return false;
    }
    return x0 <= 0 && y0 <= 0 && x1 >= width_ && y1 >= height_;
}

void SoftwareGraphics::drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                                    int indexCount) {
    if (texture && !waiting_.empty()) giveWaitingPixels(texture);
    const TexelSource source = texture ? static_cast<const SoftwareTexture*>(texture)->source() : TexelSource{};
    const TexelSource* texels = texture ? &source : nullptr;
    if (layer_.open()) {
        layer_.draw(texels, vertices, vertexCount, indices, indexCount, counts_);
        return;
    }
    PixelBuffer frame{frame_.data(), width_, height_, std::nullopt};
    // The frame's background (the clear, or an opaque fill over the whole frame) stays pending while
    // what is drawn next covers it: an opaque fill replaces it, an opaque picture at full opacity hides
    // it, and a faded opaque picture is drawn over it without reading the frame.
    if (pendingFill_ && coversFrame(vertices, vertexCount, indices, indexCount)) {
        const Vertex& colour = vertices[indices[0]];
        const bool opaqueTexture = texture && texture->opaque();
        if (!texture && colour.a == 255) {
            pendingFill_ = premultiply(colour.r, colour.g, colour.b, 255);
        } else if (opaqueTexture && colour.a > 0) {
            frame.under = pendingFill_;
            pendingFill_.reset();
            rasterize(frame, clip_, texels, blend_, vertices, vertexCount, indices, 6, counts_);
            frame.under.reset();
        }
        if (!texture || opaqueTexture) {
            indices += 6;
            indexCount -= 6;
        }
    }
    if (indexCount <= 0) return;
    settleFill();
    rasterize(frame, clip_, texels, blend_, vertices, vertexCount, indices, indexCount, counts_);
}

void SoftwareGraphics::endLightLayer(const std::vector<Rect>& lit) {
    settleFill();  // the light is added to what lies beneath
    PixelBuffer frame;
    frame.pixels = frame_.data(), frame.width = width_, frame.height = height_;
    layer_.end(frame, clip_, lit, counts_);
}

void SoftwareGraphics::setClip(std::optional<Rect> pixels) {
    clip_ = {0, 0, width_, height_};
    if (!pixels) return;
    // The pixels whose centres lie inside the rectangle.
    const auto edge = [](float v, int limit) {
        return static_cast<int>(std::clamp(std::ceil(static_cast<double>(v) - 0.5), 0.0, static_cast<double>(limit)));
    };
    clip_ = {edge(pixels->minX(), width_), edge(pixels->minY(), height_), edge(pixels->maxX(), width_),
             edge(pixels->maxY(), height_)};
}

void SoftwareGraphics::setBlend(Blend blend) { blend_ = blend; }

void SoftwareGraphics::present() {
    if (!window_) return;
    settleFill();
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return;
    if (!frameSurface_) {
        frameSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(frame_.data(), width_, height_, 32, width_ * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
        if (!frameSurface_) return;
        SDL_SetSurfaceBlendMode(frameSurface_, SDL_BLENDMODE_NONE);
    }
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    SDL_Rect dest = frameRectInWindow();
    SDL_BlitScaled(frameSurface_, nullptr, screen, &dest);
    SDL_UpdateWindowSurface(window_);
}

SDL_Rect SoftwareGraphics::frameRectInWindow() const {
    int ww = width_, wh = height_;
    if (window_) SDL_GetWindowSizeInPixels(window_, &ww, &wh);
    return fitFrame(width_, height_, ww, wh);
}

Image SoftwareGraphics::readFrame() {
    settleFill();
    Image image;
    image.width = width_;
    image.height = height_;
    image.pixels.resize(frame_.size() * 4);
    uint8_t* out = image.pixels.data();
    for (uint32_t p : frame_) {
        const uint32_t a = p >> 24;
        // Back to straight colour (the frame is normally opaque, where this changes nothing).
        const auto channel = [a](uint32_t c) {
            return static_cast<uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
        };
        *out++ = channel((p >> 16) & 0xff);
        *out++ = channel((p >> 8) & 0xff);
        *out++ = channel(p & 0xff);
        *out++ = static_cast<uint8_t>(a);
    }
    return image;
}

}  // namespace eng
