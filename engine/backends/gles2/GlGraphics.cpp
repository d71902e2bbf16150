// OpenGL ES 2 device: its context, pictures read when a frame first needs them, the recorded frame
// drawn at present() into the window, a kept copy of it or only where it changed, light layers in
// offscreen targets.
#include "engine/backends/gles2/GlGraphics.h"

#include "engine/backends/gles2/GlApi.h"
#include "engine/backends/gles2/GlTexture.h"
#include "engine/backends/sdl/ImageDecode.h"
#include "engine/base/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace eng {

GlGraphics::GlGraphics(SDL_Window* window, int frameWidth, int frameHeight, bool vsync, bool contextLater)
    : window_(window),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      vsyncWanted_(vsync),
      shared_(std::make_shared<GlShared>()) {
    if (contextLater)
        ok_ = true;
    else
        makeContext();
}

bool GlGraphics::makeContext() {
    if (context_) return ok_;
    ok_ = false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = std::string("no OpenGL ES 2 context: ") + SDL_GetError();
        return false;
    }
    if (!shared_->gl.load()) {
        error_ = "the OpenGL ES 2 context lacks calls";
        return false;
    }
    gl_ = &shared_->gl;
    vsync_ = vsyncWanted_ && SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() > 0;
    if (!vsyncWanted_) SDL_GL_SetSwapInterval(0);
    if (const GLubyte* name = gl_->GetString(GL_RENDERER)) rendererName_ = reinterpret_cast<const char*>(name);
#ifdef __EMSCRIPTEN__
    // A browser offers an extension's enums only to a context that asked for it.
    minBlend_ = emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "EXT_blend_minmax");
#else
    minBlend_ = SDL_GL_ExtensionSupported("GL_EXT_blend_minmax");
#endif
    // A driver that rasterises on the CPU fills a small layer of light at several times the cost of
    // our own span rasteriser, and switching to the layer's target costs it a flush of its own.
    for (const char* cpu : {"llvmpipe", "softpipe", "SwiftShader"})
        if (rendererName_.find(cpu) != std::string::npos) drawLayersOnCpu(true);
    if (!createPipeline()) return false;
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = uploadTexture(*gl_, 1, 1, white);
    ok_ = true;
    nameEarlyTextures();
    return true;
}

void GlGraphics::nameEarlyTextures() {
    if (shared_->early.empty()) return;
    GLint maxSide = 0;
    gl_->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    for (const std::weak_ptr<Texture>& early : std::exchange(shared_->early, {})) {
        const auto texture = std::static_pointer_cast<GlTexture>(early.lock());
        if (!texture) continue;
        texture->setId(newTextureName(*gl_));
        // Made before the device's own limit was known, within the decoder's.
        if (std::max(texture->texelsWide(), texture->texelsHigh()) > maxSide) {
            texture->fillClear(*gl_);
            logOnce("image:" + texture->name(), "image file " + texture->name() + " not loaded: over the limit of " +
                                                    std::to_string(maxSide) + " a side");
            continue;
        }
        texture->fillKept(*gl_);
    }
}

GlGraphics::~GlGraphics() {
    if (gl_) {
        const GlApi& gl = *gl_;
        for (GLuint id : shared_->released) gl.DeleteTextures(1, &id);
        if (white_) gl.DeleteTextures(1, &white_);
        if (keptFramebuffer_) gl.DeleteFramebuffers(1, &keptFramebuffer_);
        if (keptTexture_) gl.DeleteTextures(1, &keptTexture_);
        for (LayerTarget& t : layerTargets_) {
            gl.DeleteTextures(1, &t.texture);
            gl.DeleteFramebuffers(1, &t.framebuffer);
        }
        if (vertexBuffer_) gl.DeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_) gl.DeleteBuffers(1, &indexBuffer_);
        programs_.destroy(gl);
    }
    shared_->alive = false;
    shared_->released.clear();
    if (context_) SDL_GL_DeleteContext(context_);
}

bool GlGraphics::createPipeline() {
    const GlApi& gl = *gl_;
    if (!programs_.create(gl, error_)) return false;
    gl.GenBuffers(1, &vertexBuffer_);
    gl.GenBuffers(1, &indexBuffer_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    for (GLuint a : {kPosition, kColor, kUv}) gl.EnableVertexAttribArray(a);
    gl.ActiveTexture(GL_TEXTURE0);
    return true;
}

bool GlGraphics::halving() const {
    const SDL_Rect r = frameRectInWindow();
    return 2 * r.w <= frameWidth_ && 2 * r.h <= frameHeight_;
}

std::shared_ptr<Texture> GlGraphics::loadTexture(const std::string& path, const std::string& name, std::string& why) {
    if (!ok_) return nullptr;
    GLint maxSide = 0;  // before the context: the decoder's own limit
    if (gl_) gl_->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const auto halvedFrom = [&](int w, int h) { return halving() && w * h >= kHalvedFrom ? path : std::string(); };
    const std::optional<ImageHeader> header = readImageHeader(path, maxSide, why);
    if (!header && !why.empty()) return nullptr;
    if (header) {
        auto texture = std::make_shared<GlTexture>(shared_, gl_ ? newTextureName(*gl_) : 0, header->width,
                                                   header->height, name, halvedFrom(header->width, header->height));
        texture->awaitPixels(path, header->opaque);
        if (presents_ > 0) startDecode(*texture);
        shared_->waiting.push_back(texture);
        if (!gl_) shared_->early.push_back(texture);
        return texture;
    }
    // Of another kind than PNG or JPEG: only decoding tells its size.
    const auto make = [&](const uint8_t* data, int pitch, int w, int h, int channels) {
        return makeTexture(data, pitch, w, h, channels, name, halvedFrom(w, h));
    };
    return decodeTexture(path, maxSide, why, make, true);
}

bool GlGraphics::large(const GlTexture& texture) { return texture.width() * texture.height() >= kHalvedFrom; }

void GlGraphics::startDecode(GlTexture& texture, bool oneLarge) {
    if (!decoder_ || texture.decode()) return;
    const auto decodingLarge = [&](const std::weak_ptr<Texture>& w) {
        const auto other = std::static_pointer_cast<GlTexture>(w.lock());
        return other && other.get() != &texture && other->decode() && large(*other);
    };
    const auto& waiting = shared_->waiting;
    if (oneLarge && large(texture) && std::any_of(waiting.begin(), waiting.end(), decodingLarge)) return;
    texture.setDecode(decoder_->post(texture.waitingPath(), true, texture.halved()));
}

void GlGraphics::decodeInBackground(int threads) {
    if (threads > 0 && !decoder_) decoder_ = std::make_unique<BackgroundDecoder>(threads);
}

bool GlGraphics::decoding() const {
    return std::any_of(shared_->waiting.begin(), shared_->waiting.end(),
                       [](const std::weak_ptr<Texture>& w) { return !w.expired(); });
}

// Before the first frame is shown pictures get their pixels only as frames draw them, which is the
// same in every run: the first frame waits for nothing more.
void GlGraphics::finishDecodes() {
    if (presents_ > 0) giveWaitingPixels(Give::All);
}

void GlGraphics::giveWaitingPixels(Give which) {
    // Pictures ready in the background (their upload and measure) or decoded on the loop stop once
    // this much of a frame is spent; the first always goes, so every picture comes in the end.
    constexpr double kBudgetSeconds = 0.008;
    std::vector<std::weak_ptr<Texture>>& waiting = shared_->waiting;
    std::erase_if(waiting, [](const std::weak_ptr<Texture>& w) { return w.expired(); });
    if (which != Give::Ready) {
        std::vector<std::shared_ptr<GlTexture>> now;
        std::erase_if(waiting, [&](const std::weak_ptr<Texture>& w) {
            const auto texture = std::static_pointer_cast<GlTexture>(w.lock());
            const auto drawsIt = [&](const GlCommand& c) { return c.serial == texture->serial(); };
            if (which == Give::Drawn && std::none_of(frame_.commands.begin(), frame_.commands.end(), drawsIt))
                return false;
            now.push_back(texture);
            return true;
        });
        // The loop waits for all of them now: those not yet started are all decoded side by side.
        if (presents_ > 0)
            for (const auto& texture : now) startDecode(*texture, false);
        for (const auto& texture : now) fillWaiting(*texture);
        return;
    }
    const Uint64 start = SDL_GetPerformanceCounter();
    const auto withinBudget = [&] {
        return double(SDL_GetPerformanceCounter() - start) < kBudgetSeconds * double(SDL_GetPerformanceFrequency());
    };
    bool gave = false;
    for (size_t i = 0; i < waiting.size();) {
        const auto texture = std::static_pointer_cast<GlTexture>(waiting[i].lock());
        startDecode(*texture);
        const auto& job = texture->decode();
        const bool ready = !decoder_ || (job && decoder_->done(*job));
        if (!ready || (gave && !withinBudget())) {
            ++i;
            continue;
        }
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
        fillWaiting(*texture);
        gave = true;
    }
}

void GlGraphics::fillWaiting(Texture& texture) {
    auto& waiting = static_cast<GlTexture&>(texture);
    std::string why = "its pixels do not match its header";
    bool filled = false, failed = false;
    const auto fill = [&](const uint8_t* data, int pitch, int w, int h, int channels) {
        const Pixels pixels{data, w, h, pitch, channels};
        if (waiting.fits(pixels) && rowAlignment(pixels)) {
            if (gl_)
                waiting.fill(*gl_, pixels);
            else
                waiting.keep(pixels);  // whole, to go up with the context
            filled = true;
        }
        return nullptr;
    };
    if (const std::shared_ptr<BackgroundDecoder::Job> job = waiting.decode()) {
        std::string decodeWhy;
        SDL_Surface* surface = decoder_->take(*job, decodeWhy);
        if (!surface) {
            why = decodeWhy;
            failed = true;
        }
        surfaceTexture(surface, fill);
    }
    // Decoded here when not in the background, or again when decoded at half size for a picture kept
    // whole since (the window grew). A JPEG kept halved comes at half size (see decodeImage).
    if (!filled && !failed)
        decodeTexture(waiting.waitingPath(), 0, why, fill, true, waiting.halved() && gl_);
    if (filled) return;
    if (gl_)
        waiting.fillClear(*gl_);
    else
        waiting.keepClear();
    logOnce("image:" + waiting.name(), "image file " + waiting.name() + " not loaded: " + why);
}

void GlGraphics::restoreWhole(const Texture& texture) {
    const auto& halved = static_cast<const GlTexture&>(texture);
    // Still without its pixels, or before the context (kept pixels are whole): they go up whole.
    if (!halved.waitingPath().empty() || !gl_) return halved.keepWhole();
    std::string why;
    const auto restore = [&](const uint8_t* data, int pitch, int w, int h, int channels) {
        const Pixels pixels{data, w, h, pitch, channels};
        if (rowAlignment(pixels)) {
            const GLuint id = newTextureName(*gl_);
            uploadPixels(*gl_, pixels);
            halved.replace(id);
        }
        return nullptr;
    };
    decodeTexture(halved.halvedPath(), 0, why, restore, true);
    halved.keepAsIs();  // if the file cannot be read again, the halved picture stays
}

std::shared_ptr<Texture> GlGraphics::createTexture(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return nullptr;
    return makeTexture(image.pixels.data(), image.width * 4, image.width, image.height, 4, "", "");
}

std::shared_ptr<Texture> GlGraphics::makeTexture(const uint8_t* data, int pitch, int width, int height, int channels,
                                                 std::string name, std::string halvedFrom) {
    const Pixels pixels{data, width, height, pitch, channels};
    if (!ok_ || !rowAlignment(pixels)) return nullptr;
    auto texture = std::make_shared<GlTexture>(shared_, gl_ ? newTextureName(*gl_) : 0, width, height,
                                               std::move(name), std::move(halvedFrom));
    if (gl_) {
        texture->fill(*gl_, pixels);
    } else {
        texture->keep(pixels);
        shared_->early.push_back(texture);
    }
    return texture;
}

Size GlGraphics::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

SDL_Rect GlGraphics::frameRectInWindow() const {
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &ww, &wh);
    return fitFrame(frameWidth_, frameHeight_, ww, wh);
}

Affine GlGraphics::frameToOutput() const {
    SDL_Rect r = frameRectInWindow();
    return {static_cast<float>(r.w) / frameWidth_,
            0,
            0,
            static_cast<float>(r.h) / frameHeight_,
            static_cast<float>(r.x),
            static_cast<float>(r.y)};
}

void GlGraphics::clear(Color4B color) {
    Size out = drawableSize();
    frame_.reset();
    frame_.width = static_cast<int>(out.width);
    frame_.height = static_cast<int>(out.height);
    frame_.clear = color;
    openLayer_ = 0;
    cleared_ = true;
}

void GlGraphics::setClip(std::optional<Rect> pixels) {
    if (!pixels) {
        clip_.reset();
        return;
    }
    // Frame pixels (origin top-left) to a scissor box (origin bottom-left), whole pixels covering it.
    int x0 = static_cast<int>(std::floor(pixels->minX())), x1 = static_cast<int>(std::ceil(pixels->maxX()));
    int y0 = static_cast<int>(std::floor(pixels->minY())), y1 = static_cast<int>(std::ceil(pixels->maxY()));
    clip_ = SDL_Rect{x0, frame_.height - y1, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    // One over the whole output clips nothing, and keeps a fill of it free (see GlFrame::record()).
    if (x0 <= 0 && y0 <= 0 && x1 >= frame_.width && y1 >= frame_.height) clip_.reset();
}

void GlGraphics::setBlend(Blend blend) { blend_ = blend; }

void GlGraphics::drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                              int indexCount) {
    if (!ok_ || vertexCount <= 0 || indexCount <= 0) return;
    const auto* glTexture = static_cast<const GlTexture*>(texture);
    if (glTexture && glTexture->halved() && !halving()) restoreWhole(*glTexture);  // the window grew
    const bool white =
        std::all_of(vertices, vertices + vertexCount, [](const Vertex& v) { return (v.r & v.g & v.b & v.a) == 255; });
    const bool fullAlpha =
        white || std::all_of(vertices, vertices + vertexCount, [](const Vertex& v) { return v.a == 255; });
    GlCommand next{glTexture ? glTexture->id() : white_,
                 glTexture ? glTexture->serial() : 0,
                 blend_,
                 blend_ == Blend::Alpha && (!glTexture || glTexture->opaque()) && fullAlpha,
                 white && glTexture,
                 openLayer_,
                 clip_,
                 0,
                 0,
                 0};
    layerDrawn_ = layerDrawn_ || openLayer_;
    if (openLayer_ && cpuLayer_.takes(glTexture)) {
        // Drawn into the layer here; recorded all the same, to tell a changed layer from the last.
        cpuLayer_.draw(glTexture, vertices, vertexCount, indices, indexCount);
        next.onCpu = true;
    }
    const Size texels = glTexture ? Size(float(glTexture->texelsWide()), float(glTexture->texelsHigh())) : Size();
    frame_.record(next, texels, vertices, vertexCount, indices, indexCount, white_, minBlend_);
}

void GlGraphics::drawLayersOnCpu(bool on) {
    cpuLayer_.setOn(on);
    shared_->cpuCopies = on;
}

bool GlGraphics::ensureLayerTarget(size_t layer, int width, int height) {
    if (layerTargets_.size() < layer) layerTargets_.resize(layer);
    LayerTarget& t = layerTargets_[layer - 1];
    if (t.framebuffer && width <= t.width && height <= t.height) return true;
    const GlApi& gl = *gl_;
    GLint outer = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &outer);
    if (!t.framebuffer) {
        gl.GenFramebuffers(1, &t.framebuffer);
        t.serial = ++shared_->serials;
    }
    if (t.texture) gl.DeleteTextures(1, &t.texture);
    // Grown with room to spare: a layer that widens a little every few frames (a fire taking hold)
    // would otherwise cost a new texture each time, and a wait for the driver's check of it.
    constexpr int kGrain = 64;
    const auto roomy = [](int n) { return (n + kGrain - 1) / kGrain * kGrain; };
    t.width = roomy(std::max(width, t.width)), t.height = roomy(std::max(height, t.height));
    t.texture = uploadTexture(gl, t.width, t.height, nullptr);
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outer));
    if (!complete) {
        gl.DeleteFramebuffers(1, &t.framebuffer);
        gl.DeleteTextures(1, &t.texture);
        t = {};
    }
    return complete;
}

bool GlGraphics::beginLightLayer(Rect area, float scale) {
    if (!gl_ || openLayer_) return false;
    const std::optional<LayerBox> box = layerBox(area, scale, frame_.width, frame_.height);
    if (!box) return false;
    const GlLayer layer{box->x, box->y, scale, box->width, box->height, {}, 0, 0};
    // Room for a cleared border, so that filtering at the layer's edge adds nothing.
    if (!ensureLayerTarget(frame_.layers.size() + 1, layer.width + 1, layer.height + 1)) return false;
    frame_.layers.push_back(layer);
    openLayer_ = frame_.layers.size();
    layerDrawn_ = false;
    cpuLayer_.begin(area, scale, frame_.width, frame_.height);
    return true;
}

void GlGraphics::endLightLayer(const std::vector<Rect>& lit) {
    if (!openLayer_) return;
    GlLayer& layer = frame_.layers[openLayer_ - 1];
    const LayerTarget& target = layerTargets_[openLayer_ - 1];
    const size_t index = openLayer_;
    openLayer_ = 0;
    cpuLayer_.end(layer, target.width, target.height, layerDrawn_);
    if (!layerDrawn_) return;
    // The layer added to the frame where it holds light: its light is colour over an opaque black.
    // Drawn wholly on the CPU, its light is known, and the parts without any are left out: they would
    // add nothing, and under a dimming would cost their fill twice.
    const auto byOpenGl = [&](const GlCommand& c) { return c.layer == index && !c.onCpu; };
    const bool known =
        !layer.texels.empty() && std::none_of(frame_.commands.begin(), frame_.commands.end(), byOpenGl);
    layerVertices_.clear();
    layerIndices_.clear();
    layerQuads(known ? cpuLayer_.inked(lit) : lit, {layer.x, layer.y}, layer.scale,
               {1.f / target.width, 1.f / target.height}, layerVertices_, layerIndices_);
    frame_.record({target.texture, target.serial, Blend::Additive, false, true, 0, clip_, 0, 0, 0}, Size(),
                  layerVertices_.data(), static_cast<int>(layerVertices_.size()), layerIndices_.data(),
                  static_cast<int>(layerIndices_.size()), white_, minBlend_);
}

void GlGraphics::drawRecorded() {
    if (!ok_ || !cleared_) return;
    drawInto(0, {});
    kept_ = false;
}

void GlGraphics::drawInto(unsigned framebuffer, const std::vector<SDL_Rect>& regions) {
    if (!shared_->waiting.empty()) giveWaitingPixels(Give::Drawn);
    const GlApi& gl = *gl_;
    const GlFrame& f = frame_;
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.Viewport(0, 0, f.width, f.height);
    programs_.project(gl, {2.0f / f.width, -2.0f / f.height, -1.0f, 1.0f});
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.vertices.size() * sizeof(Vertex)), f.vertices.data(),
                  GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.indices.size() * sizeof(uint16_t)),
                  f.indices.data(), GL_STREAM_DRAW);
    cleared_ = false;
    lastDrawCalls_ = 0;
    // The light layers first, each into its target and whole, then the frame where it is drawn.
    if (!f.layers.empty()) {
        outerFramebuffer_ = framebuffer;
        bool entered = false;
        for (size_t layer = 1; layer <= f.layers.size(); ++layer) {
            const GlLayer& l = f.layers[layer - 1];
            if (!l.texels.empty()) {
                // Drawn by the span rasteriser: its light goes up into the target, and only what OpenGL
                // must still draw there is drawn into it.
                gl.BindTexture(GL_TEXTURE_2D, layerTargets_[layer - 1].texture);
                gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
                gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, l.uploadWidth, l.uploadHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                 l.texels.data());
            }
            const auto drawnHere = [&](const GlCommand& c) { return c.layer == layer && !c.onCpu; };
            if (!l.texels.empty() && std::none_of(f.commands.begin(), f.commands.end(), drawnHere)) continue;
            enterLayer(layer, l.texels.empty());
            entered = true;
            std::optional<GlCommand> last;
            for (const GlCommand& c : f.commands)
                if (drawnHere(c)) drawCommand(c, last);
        }
        if (entered) enterLayer(0);
    }
    gl.ClearColor(f.clear.r / 255.0f, f.clear.g / 255.0f, f.clear.b / 255.0f, f.clear.a / 255.0f);
    if (regions.empty()) {
        gl.Disable(GL_SCISSOR_TEST);
        if (!f.covered) gl.Clear(GL_COLOR_BUFFER_BIT);
        drawCommands(nullptr);
    }
    for (const SDL_Rect& r : regions) {
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(r.x, f.height - r.y - r.h, r.w, r.h);
        if (!f.covered) gl.Clear(GL_COLOR_BUFFER_BIT);
        drawCommands(&r);
    }
    deleteReleased();
}

// Textures let go of during the frame may have been drawn in it: their names go once it is drawn.
void GlGraphics::deleteReleased() {
    constexpr size_t kTrimBytes = 1 << 20;
    for (GLuint id : shared_->released) gl_->DeleteTextures(1, &id);
    shared_->released.clear();
    if (shared_->releasedBytes < kTrimBytes) return;
    shared_->releasedBytes = 0;
#if defined(__GLIBC__)
    // A scene's worth of pictures gone: the allocator hands back to the system the pages they leave
    // free (once the driver, finished with them, has freed them), which it would otherwise keep.
    gl_->Finish();
    malloc_trim(0);
#endif
}

void GlGraphics::drawCommands(const SDL_Rect* region) {
    const GlFrame& f = frame_;
    std::optional<GlCommand> last;
    // The region as a scissor box (origin bottom-left).
    const std::optional<SDL_Rect> box =
        region ? std::optional<SDL_Rect>(SDL_Rect{region->x, f.height - region->y - region->h, region->w, region->h})
               : std::nullopt;
    for (size_t k = 0; k < f.commands.size(); ++k) {
        GlCommand c = f.commands[k];
        if (c.layer) continue;
        if (region) {
            if (!SDL_HasIntersection(&f.commandBounds[k], region)) continue;
            c.clip = c.clip ? within(*c.clip, *box) : *box;
            if (c.clip->w <= 0 || c.clip->h <= 0) continue;
        }
        drawCommand(c, last);
    }
}

// State is set only where it changes from the last command drawn.
void GlGraphics::drawCommand(const GlCommand& c, std::optional<GlCommand>& last) {
    const GlApi& gl = *gl_;
    if (!last || last->vertexBase != c.vertexBase) pointAttributes(c.vertexBase);
    if (!last || last->texture != c.texture) gl.BindTexture(GL_TEXTURE_2D, c.texture);
    if (!last || last->texture != c.texture || last->nearest != c.nearest) {
        const GLint filter = c.nearest ? GL_NEAREST : GL_LINEAR;
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    const auto program = [&](const GlCommand& k) {
        return k.texture == white_ ? programs_.fill() : k.plain ? programs_.plain() : programs_.tinted();
    };
    if (!last || program(*last) != program(c)) gl.UseProgram(program(c));
    if (!last || last->opaque != c.opaque || last->blend != c.blend) {
        if (c.opaque) {
            gl.Disable(GL_BLEND);
        } else {
            gl.Enable(GL_BLEND);
            // As normal and additive blending are defined for the software frames.
            if (c.blend == Blend::Additive) gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
    }
    if (!last || last->clip.has_value() != c.clip.has_value()) {
        if (c.clip) gl.Enable(GL_SCISSOR_TEST);
        else gl.Disable(GL_SCISSOR_TEST);
    }
    if (c.clip && (!last || !GlCommand::sameClip(last->clip, c.clip)))
        gl.Scissor(c.clip->x, c.clip->y, c.clip->w, c.clip->h);
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_SHORT,
                    reinterpret_cast<const void*>(c.firstIndex * sizeof(uint16_t)));
    ++lastDrawCalls_;
    if (c.clamped) {
        // The same triangles in their vertex colour (the dimmed white) keep the lower of it and the frame.
        constexpr GLenum kMin = 0x8007;  // GL_MIN_EXT
        gl.UseProgram(programs_.fill());
        gl.BlendEquation(kMin);
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_SHORT,
                        reinterpret_cast<const void*>(c.firstIndex * sizeof(uint16_t)));
        gl.BlendEquation(GL_FUNC_ADD);
        gl.UseProgram(program(c));
        ++lastDrawCalls_;
    }
    last = c;
}

void GlGraphics::enterLayer(size_t layer, bool clear) {
    const GlApi& gl = *gl_;
    const GlFrame& f = frame_;
    // Back to the target the frame was being drawn into, whichever that is.
    gl.BindFramebuffer(GL_FRAMEBUFFER, layer ? layerTargets_[layer - 1].framebuffer : GLuint(outerFramebuffer_));
    std::array<float, 4> frame = {2.0f / f.width, -2.0f / f.height, -1.0f, 1.0f};
    if (layer) {
        // Output pixels to the layer's pixels, rows top first from the target's first row.
        const GlLayer& l = f.layers[layer - 1];
        const LayerTarget& t = layerTargets_[layer - 1];
        const int w = std::min(l.width + 1, t.width), h = std::min(l.height + 1, t.height);
        gl.Viewport(0, 0, l.width, l.height);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(0, 0, w, h);
        gl.ClearColor(0, 0, 0, 1);
        if (clear) gl.Clear(GL_COLOR_BUFFER_BIT);
        frame[0] = 2 * l.scale / l.width, frame[1] = 2 * l.scale / l.height;
        frame[2] = -1 - frame[0] * l.x, frame[3] = -1 - frame[1] * l.y;
    } else {
        gl.Viewport(0, 0, f.width, f.height);
    }
    programs_.project(gl, frame);
}

void GlGraphics::pointAttributes(size_t firstVertex) {
    const auto at = [&](size_t offset) { return reinterpret_cast<const void*>(firstVertex * sizeof(Vertex) + offset); };
    gl_->VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x)));
    gl_->VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, r)));
    gl_->VertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, u)));
}

bool GlGraphics::keepFrame() {
    const GlApi& gl = *gl_;
    const int w = frame_.width, h = frame_.height;
    if (keptFramebuffer_ && keptWidth_ == w && keptHeight_ == h) return true;
    kept_ = false;
    if (!keptFramebuffer_) gl.GenFramebuffers(1, &keptFramebuffer_);
    if (keptTexture_) gl.DeleteTextures(1, &keptTexture_);
    keptTexture_ = uploadTexture(gl, w, h, nullptr, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, keptFramebuffer_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, keptTexture_, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    keptWidth_ = complete ? w : 0;
    keptHeight_ = complete ? h : 0;
    return complete;
}

void GlGraphics::showKept() {
    const GlApi& gl = *gl_;
    const float w = static_cast<float>(frame_.width), h = static_cast<float>(frame_.height);
    // The kept texture's first row is the frame's bottom.
    const Vertex quad[4] = {{0, 0, 255, 255, 255, 255, 0, 1},
                            {w, 0, 255, 255, 255, 255, 1, 1},
                            {0, h, 255, 255, 255, 255, 0, 0},
                            {w, h, 255, 255, 255, 255, 1, 0}};
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, frame_.width, frame_.height);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_BLEND);
    gl.UseProgram(programs_.plain());
    gl.BindTexture(GL_TEXTURE_2D, keptTexture_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    pointAttributes(0);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Whether the window's back buffer still holds the last frame after a swap (a copying swap, as
// software drivers make): then a changed region is drawn straight into it and nothing needs copying.
// One pixel of the first frame is set to a marker after it is drawn and read again before the next
// frame overwrites it. A browser's canvas is cleared after each frame it shows, so it is never asked.
uint32_t GlGraphics::readCorner() const {
    uint8_t rgba[4] = {};
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return rgba[0] | rgba[1] << 8 | rgba[2] << 16;  // the colour; the window may keep no alpha
}

void GlGraphics::markCorner() {
#ifdef __EMSCRIPTEN__
    probe_ = Probe::Done;
#else
    const GlApi& gl = *gl_;
    const uint32_t before = readCorner();
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(0, 0, 1, 1);
    // A colour unlike the frame's at that pixel.
    const float marker = before & 1 ? 0.0f : 1.0f;
    gl.ClearColor(marker, 1.0f - marker, marker, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Disable(GL_SCISSOR_TEST);
    corner_ = readCorner();
    probe_ = corner_ != before ? Probe::Marked : Probe::Done;
#endif
}

void GlGraphics::present() {
    lastShown_ = false;
    if (!ok_) return;
    if (!gl_) {
        // Before the context nothing is shown, but the pictures the frame draws are decoded, to go up
        // with the context.
        if (cleared_ && !shared_->waiting.empty()) giveWaitingPixels(Give::Drawn);
        cleared_ = false;
        return;
    }
    if (presents_ > 0 && !shared_->waiting.empty()) giveWaitingPixels(Give::Ready);
    if (cleared_) {
        layerSerials_.clear();
        for (const LayerTarget& t : layerTargets_) layerSerials_.push_back(t.serial);
        std::vector<SDL_Rect> regions = frame_.damage(shown_, shownValid_, layerSerials_, keepsBackBuffer_);
        if (probe_ == Probe::Marked) {
            keepsBackBuffer_ = readCorner() == corner_;
            probe_ = Probe::Done;
            kept_ = false;  // the marker goes with a whole frame
        }
        if (regions.empty()) {
            cleared_ = false;
            return;
        }
        const bool whole = regions.size() == 1 && regions[0].w >= frame_.width && regions[0].h >= frame_.height;
        if (whole || !kept_) regions.clear();
        // A kept copy costs a whole frame to start and one more to show: it is started only once small
        // changes have gone on for a few frames, not for a scene that changes all over now and then.
        partialRun_ = whole ? 0 : partialRun_ + 1;
        if (keepsBackBuffer_) {
            drawInto(0, regions);
            kept_ = true;
        } else if (!whole && (kept_ || partialRun_ >= 3) && keepFrame()) {
            drawInto(keptFramebuffer_, regions);
            kept_ = true;
            showKept();
        } else {
            drawInto(0, {});  // all of it changes: drawn straight to the window, and nothing is kept
            kept_ = false;
        }
        if (probe_ == Probe::None) markCorner();
    }
    lastShown_ = true;
    SDL_GL_SwapWindow(window_);
    ++presents_;
    shownValid_ = true;
    std::swap(shown_, frame_);
    frame_.width = shown_.width;  // what readFrame() reads back
    frame_.height = shown_.height;
}

void GlGraphics::finish() {
    drawRecorded();
    if (gl_) gl_->Finish();
}

Image GlGraphics::readFrame() {
    drawRecorded();
    Image image;
    const int width = frame_.width, height = frame_.height;
    if (!ok_ || width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(row * height);
    gl_->PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_->ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    image.pixels.resize(flipped.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(image.pixels.data() + y * row, flipped.data() + (height - 1 - y) * row, row);
    return image;
}

}  // namespace eng
