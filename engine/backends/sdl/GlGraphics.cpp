// OpenGL ES 2 device: the calls are looked up through SDL (no link to a GL library), one shader pair
// for everything (untextured draws sample a white texel), batches recorded per frame and drawn at
// present().
#include "engine/backends/sdl/GlGraphics.h"

#include "engine/backends/sdl/LightLayer.h"

#define SDL_USE_BUILTIN_OPENGL_DEFINITIONS 1
#define GL_GLES_PROTOTYPES 0
#include <SDL_opengles2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace eng {

// The OpenGL ES 2 calls the device makes.
#define ENG_GL_CALLS(X)                                          \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                     \
    X(PFNGLATTACHSHADERPROC, AttachShader)                       \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)           \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                           \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                 \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                         \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)             \
    X(PFNGLBUFFERDATAPROC, BufferData)                           \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)   \
    X(PFNGLCLEARPROC, Clear)                                     \
    X(PFNGLCLEARCOLORPROC, ClearColor)                           \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                     \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                     \
    X(PFNGLCREATESHADERPROC, CreateShader)                       \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                     \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)           \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                     \
    X(PFNGLDELETESHADERPROC, DeleteShader)                       \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                   \
    X(PFNGLDISABLEPROC, Disable)                                 \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                       \
    X(PFNGLENABLEPROC, Enable)                                   \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
    X(PFNGLFINISHPROC, Finish)                                   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)       \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                           \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                 \
    X(PFNGLGENTEXTURESPROC, GenTextures)                         \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)             \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                       \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)               \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                         \
    X(PFNGLGETSTRINGPROC, GetString)                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)           \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                         \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                         \
    X(PFNGLREADPIXELSPROC, ReadPixels)                           \
    X(PFNGLSCISSORPROC, Scissor)                                 \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                           \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                     \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                             \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                             \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)         \
    X(PFNGLVIEWPORTPROC, Viewport)

struct GlApi {
#define ENG_GL_MEMBER(type, name) type name = nullptr;
    ENG_GL_CALLS(ENG_GL_MEMBER)
#undef ENG_GL_MEMBER
    // False when the context lacks a call.
    bool load() {
        bool all = true;
#define ENG_GL_LOAD(type, name)                                       \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    all = all && name;
        ENG_GL_CALLS(ENG_GL_LOAD)
#undef ENG_GL_LOAD
        return all;
    }
};

// Textures may outlive the device (a cache released late): they hand their names back here, and the
// names are deleted after the frame that may still use them, while the context lives.
struct GlGraphics::Shared {
    GlApi gl;
    bool alive = true;
    uint64_t serials = 0;
    std::vector<GLuint> released;
};

namespace {

constexpr GLuint kPosition = 0, kColor = 1, kUv = 2;

const char* const kVertexShader = R"(#version 100
attribute vec2 position;
attribute vec4 color;
attribute vec2 uv;
uniform vec4 frame;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    vColor = color;
    vUv = uv;
    gl_Position = vec4(position * frame.xy + frame.zw, 0.0, 1.0);
}
)";

const char* const kTintedShader = R"(#version 100
precision mediump float;
uniform sampler2D picture;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(picture, vUv) * vColor;
}
)";

// For batches whose every vertex is white and opaque: the same result without the multiply, which
// a software rasteriser pays for in every pixel.
const char* const kPlainShader = R"(#version 100
precision mediump float;
uniform sampler2D picture;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(picture, vUv);
}
)";

class GlTexture : public Texture {
public:
    // `rgba`: the pixels uploaded, measured for the visible bounds and opacity.
    GlTexture(std::shared_ptr<GlGraphics::Shared> shared, GLuint id, const uint8_t* rgba, int w, int h,
              std::string name)
        : Texture(w, h, std::move(name)), shared_(std::move(shared)), id_(id), serial_(++shared_->serials) {
        measureAlpha(rgba + 3, 4, w * 4);
    }
    ~GlTexture() override {
        if (shared_->alive) shared_->released.push_back(id_);
    }
    GLuint id() const { return id_; }
    uint64_t serial() const { return serial_; }

private:
    std::shared_ptr<GlGraphics::Shared> shared_;
    GLuint id_;
    uint64_t serial_;
};

GLuint uploadTexture(const GlApi& gl, int w, int h, const void* rgba) {
    GLuint id = 0;
    gl.GenTextures(1, &id);
    gl.BindTexture(GL_TEXTURE_2D, id);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return id;
}

GLuint compile(const GlApi& gl, GLenum kind, const char* source, std::string& error) {
    GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint done = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (!done) {
        char log[512] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlGraphics::GlGraphics(SDL_Window* window, int frameWidth, int frameHeight, bool vsync)
    : window_(window), frameWidth_(frameWidth), frameHeight_(frameHeight), shared_(std::make_shared<Shared>()) {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = std::string("no OpenGL ES 2 context: ") + SDL_GetError();
        return;
    }
    if (!shared_->gl.load()) {
        error_ = "the OpenGL ES 2 context lacks calls";
        return;
    }
    gl_ = &shared_->gl;
    vsync_ = vsync && SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() > 0;
    if (!vsync) SDL_GL_SetSwapInterval(0);
    if (const GLubyte* name = gl_->GetString(GL_RENDERER)) rendererName_ = reinterpret_cast<const char*>(name);
    if (!createPipeline()) return;
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = uploadTexture(*gl_, 1, 1, white);
    ok_ = true;
}

GlGraphics::~GlGraphics() {
    if (gl_) {
        const GlApi& gl = *gl_;
        for (GLuint id : shared_->released) gl.DeleteTextures(1, &id);
        if (white_) gl.DeleteTextures(1, &white_);
        for (LayerTarget& t : layerTargets_) {
            gl.DeleteTextures(1, &t.texture);
            gl.DeleteFramebuffers(1, &t.framebuffer);
        }
        if (vertexBuffer_) gl.DeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_) gl.DeleteBuffers(1, &indexBuffer_);
        for (const Program* p : {&tinted_, &plain_})
            if (p->id) gl.DeleteProgram(p->id);
    }
    shared_->alive = false;
    shared_->released.clear();
    if (context_) SDL_GL_DeleteContext(context_);
}

bool GlGraphics::createProgram(Program& program, const char* fragmentShader) {
    const GlApi& gl = *gl_;
    GLuint vs = compile(gl, GL_VERTEX_SHADER, kVertexShader, error_);
    GLuint fs = vs ? compile(gl, GL_FRAGMENT_SHADER, fragmentShader, error_) : 0;
    if (!fs) {
        if (vs) gl.DeleteShader(vs);
        return false;
    }
    program.id = gl.CreateProgram();
    gl.AttachShader(program.id, vs);
    gl.AttachShader(program.id, fs);
    gl.BindAttribLocation(program.id, kPosition, "position");
    gl.BindAttribLocation(program.id, kColor, "color");
    gl.BindAttribLocation(program.id, kUv, "uv");
    gl.LinkProgram(program.id);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = 0;
    gl.GetProgramiv(program.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[512] = {};
        gl.GetProgramInfoLog(program.id, sizeof log, nullptr, log);
        error_ = std::string("shader program: ") + log;
        return false;
    }
    gl.UseProgram(program.id);
    gl.Uniform1i(gl.GetUniformLocation(program.id, "picture"), 0);
    program.frame = gl.GetUniformLocation(program.id, "frame");
    return true;
}

bool GlGraphics::createPipeline() {
    if (!createProgram(tinted_, kTintedShader) || !createProgram(plain_, kPlainShader)) return false;
    const GlApi& gl = *gl_;
    gl.GenBuffers(1, &vertexBuffer_);
    gl.GenBuffers(1, &indexBuffer_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    for (GLuint a : {kPosition, kColor, kUv}) gl.EnableVertexAttribArray(a);
    gl.ActiveTexture(GL_TEXTURE0);
    return true;
}

std::shared_ptr<Texture> GlGraphics::loadTexture(const std::string& path, const std::string& name, std::string& why) {
    GLint maxSide = 0;
    if (gl_) gl_->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    return decodeTexture(path, maxSide, why, [&](const uint8_t* rgba, int pitch, int w, int h) {
        return pitch == w * 4 ? makeTexture(rgba, w, h, name) : nullptr;
    });
}

std::shared_ptr<Texture> GlGraphics::createTexture(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return nullptr;
    return makeTexture(image.pixels.data(), image.width, image.height, "");
}

std::shared_ptr<Texture> GlGraphics::makeTexture(const uint8_t* rgba, int width, int height, std::string name) {
    if (!ok_) return nullptr;
    GLuint id = uploadTexture(*gl_, width, height, rgba);
    return std::make_shared<GlTexture>(shared_, id, rgba, width, height, std::move(name));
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
    width_ = static_cast<int>(out.width);
    height_ = static_cast<int>(out.height);
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    layers_.clear();
    openLayer_ = 0;
    clearColor_ = color;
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
    clip_ = SDL_Rect{x0, height_ - y1, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void GlGraphics::setBlend(Blend blend) { blend_ = blend; }

void GlGraphics::drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                              int indexCount) {
    if (!ok_ || vertexCount <= 0 || indexCount <= 0) return;
    const auto* glTexture = static_cast<const GlTexture*>(texture);
    const bool white =
        std::all_of(vertices, vertices + vertexCount, [](const Vertex& v) { return (v.r & v.g & v.b & v.a) == 255; });
    const bool fullAlpha =
        white || std::all_of(vertices, vertices + vertexCount, [](const Vertex& v) { return v.a == 255; });
    Command next{glTexture ? glTexture->id() : white_,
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
    record(next, vertices, vertexCount, indices, indexCount);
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
    t.width = std::max(width, t.width), t.height = std::max(height, t.height);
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
    if (!ok_ || openLayer_ || !(scale > 0)) return false;
    const float x0 = std::max(0.f, std::floor(area.minX())), y0 = std::max(0.f, std::floor(area.minY()));
    const float x1 = std::min(float(width_), std::ceil(area.maxX())),
                y1 = std::min(float(height_), std::ceil(area.maxY()));
    if (x1 <= x0 || y1 <= y0) return false;
    const Layer layer{x0, y0, scale, int(std::ceil((x1 - x0) * scale)), int(std::ceil((y1 - y0) * scale))};
    // Room for a cleared border, so that filtering at the layer's edge adds nothing.
    if (!ensureLayerTarget(layers_.size() + 1, layer.width + 1, layer.height + 1)) return false;
    layers_.push_back(layer);
    openLayer_ = layers_.size();
    layerDrawn_ = false;
    return true;
}

void GlGraphics::endLightLayer(const std::vector<Rect>& lit) {
    if (!openLayer_) return;
    const Layer& layer = layers_[openLayer_ - 1];
    const LayerTarget& target = layerTargets_[openLayer_ - 1];
    openLayer_ = 0;
    if (!layerDrawn_) return;
    // The layer added to the frame where it holds light: its light is colour over an opaque black.
    layerVertices_.clear();
    layerIndices_.clear();
    layerQuads(lit, {layer.x, layer.y}, layer.scale, {1.f / target.width, 1.f / target.height}, layerVertices_,
               layerIndices_);
    record({target.texture, target.serial, Blend::Additive, false, true, 0, clip_, 0, 0, 0}, layerVertices_.data(),
           static_cast<int>(layerVertices_.size()), layerIndices_.data(), static_cast<int>(layerIndices_.size()));
}

void GlGraphics::record(Command next, const Vertex* vertices, int vertexCount, const int* indices, int indexCount) {
    const size_t base = vertices_.size();
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    next.vertexBase = base;
    next.firstIndex = indices_.size();
    // A command continues the last one when the state matches and its indices still fit 16 bits.
    Command* open = nullptr;
    if (!commands_.empty() && commands_.back().sameState(next)) open = &commands_.back();
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int* t = indices + i;
        if (std::min({t[0], t[1], t[2]}) < 0 || std::max({t[0], t[1], t[2]}) >= vertexCount) continue;
        const size_t lo = base + std::min({t[0], t[1], t[2]}), hi = base + std::max({t[0], t[1], t[2]});
        if (!open || lo < open->vertexBase || hi - open->vertexBase > 0xffff) {
            next.vertexBase = lo;
            next.firstIndex = indices_.size();
            commands_.push_back(next);
            open = &commands_.back();
        }
        for (int k = 0; k < 3; ++k) indices_.push_back(static_cast<uint16_t>(base + t[k] - open->vertexBase));
        open->indexCount += 3;
    }
}

void GlGraphics::drawRecorded() {
    if (!ok_ || !cleared_) return;
    const GlApi& gl = *gl_;
    gl.Viewport(0, 0, width_, height_);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(clearColor_.r / 255.0f, clearColor_.g / 255.0f, clearColor_.b / 255.0f, clearColor_.a / 255.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    cleared_ = false;
    lastDrawCalls_ = 0;
    drawCommands();
    // Textures let go of during the frame may have been drawn in it; their names go now.
    for (GLuint id : shared_->released) gl.DeleteTextures(1, &id);
    shared_->released.clear();
}

void GlGraphics::drawCommands() {
    if (commands_.empty()) return;
    const GlApi& gl = *gl_;
    for (const Program* p : {&plain_, &tinted_}) {
        gl.UseProgram(p->id);
        gl.Uniform4f(p->frame, 2.0f / width_, -2.0f / height_, -1.0f, 1.0f);
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                  GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint16_t)), indices_.data(),
                  GL_STREAM_DRAW);
    // The light layers first, each into its target, then the frame.
    std::optional<Command> last;
    for (size_t layer = 1; layer <= layers_.size(); ++layer) {
        enterLayer(layer);
        last.reset();
        for (const Command& c : commands_)
            if (c.layer == layer) drawCommand(c, last);
    }
    if (!layers_.empty()) {
        enterLayer(0);
        last.reset();
    }
    for (const Command& c : commands_)
        if (!c.layer) drawCommand(c, last);
}

// State is set only where it changes from the last command drawn.
void GlGraphics::drawCommand(const Command& c, std::optional<Command>& last) {
    const GlApi& gl = *gl_;
    if (!last || last->vertexBase != c.vertexBase) {
        const auto at = [&](size_t offset) {
            return reinterpret_cast<const void*>(c.vertexBase * sizeof(Vertex) + offset);
        };
        gl.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x)));
        gl.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, r)));
        gl.VertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, u)));
    }
    if (!last || last->texture != c.texture) gl.BindTexture(GL_TEXTURE_2D, c.texture);
    if (!last || last->plain != c.plain) gl.UseProgram(c.plain ? plain_.id : tinted_.id);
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
    if (c.clip && (!last || !Command::sameClip(last->clip, c.clip)))
        gl.Scissor(c.clip->x, c.clip->y, c.clip->w, c.clip->h);
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_SHORT,
                    reinterpret_cast<const void*>(c.firstIndex * sizeof(uint16_t)));
    ++lastDrawCalls_;
    last = c;
}

void GlGraphics::enterLayer(size_t layer) {
    const GlApi& gl = *gl_;
    // Back to the target the frame was being drawn into, whichever that is.
    if (layer == 1) gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &outerFramebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, layer ? layerTargets_[layer - 1].framebuffer : GLuint(outerFramebuffer_));
    float frame[4] = {2.0f / width_, -2.0f / height_, -1.0f, 1.0f};
    if (layer) {
        // Output pixels to the layer's pixels, rows top first from the target's first row.
        const Layer& l = layers_[layer - 1];
        const LayerTarget& t = layerTargets_[layer - 1];
        const int w = std::min(l.width + 1, t.width), h = std::min(l.height + 1, t.height);
        gl.Viewport(0, 0, l.width, l.height);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(0, 0, w, h);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        frame[0] = 2 * l.scale / l.width, frame[1] = 2 * l.scale / l.height;
        frame[2] = -1 - frame[0] * l.x, frame[3] = -1 - frame[1] * l.y;
    } else {
        gl.Viewport(0, 0, width_, height_);
    }
    for (const Program* p : {&plain_, &tinted_}) {
        gl.UseProgram(p->id);
        gl.Uniform4f(p->frame, frame[0], frame[1], frame[2], frame[3]);
    }
}

bool GlGraphics::sameAsShown() const {
    return shownValid_ && width_ == shownWidth_ && height_ == shownHeight_ && clearColor_ == shownClear_ &&
           commands_ == shownCommands_ && layers_ == shownLayers_ && vertices_.size() == shownVertices_.size() &&
           indices_ == shownIndices_ &&
           std::memcmp(vertices_.data(), shownVertices_.data(), vertices_.size() * sizeof(Vertex)) == 0;
}

void GlGraphics::present() {
    lastShown_ = false;
    if (!ok_) return;
    if (cleared_ && sameAsShown()) {
        cleared_ = false;
        return;
    }
    lastShown_ = true;
    drawRecorded();
    SDL_GL_SwapWindow(window_);
    ++presents_;
    shownValid_ = true;
    shownWidth_ = width_;
    shownHeight_ = height_;
    shownClear_ = clearColor_;
    shownVertices_.swap(vertices_);
    shownIndices_.swap(indices_);
    shownCommands_.swap(commands_);
    shownLayers_.swap(layers_);
}

void GlGraphics::finish() {
    drawRecorded();
    if (gl_) gl_->Finish();
}

Image GlGraphics::readFrame() {
    drawRecorded();
    Image image;
    if (!ok_ || width_ <= 0 || height_ <= 0) return image;
    image.width = width_;
    image.height = height_;
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> flipped(row * height_);
    gl_->PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_->ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    image.pixels.resize(flipped.size());
    for (int y = 0; y < height_; ++y)
        std::memcpy(image.pixels.data() + y * row, flipped.data() + (height_ - 1 - y) * row, row);
    return image;
}

}  // namespace eng
