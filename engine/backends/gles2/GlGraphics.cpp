// OpenGL ES 2 device: the calls are looked up through SDL (no link to a GL library), one shader pair
// for everything (untextured draws sample a white texel), batches recorded per frame and drawn at
// present().
#include "engine/backends/gles2/GlGraphics.h"

#include "engine/backends/raster/LightLayer.h"
#include "engine/backends/raster/SoftwareTexture.h"
#include "engine/backends/sdl/ImageDecode.h"
#include "engine/base/Log.h"

#define SDL_USE_BUILTIN_OPENGL_DEFINITIONS 1
#define GL_GLES_PROTOTYPES 0
#include <SDL_opengles2.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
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

// The OpenGL ES 2 calls the device makes.
#define ENG_GL_CALLS(X)                                          \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                     \
    X(PFNGLATTACHSHADERPROC, AttachShader)                       \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)           \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                           \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                 \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                         \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                     \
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
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                           \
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
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                     \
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
    std::vector<std::weak_ptr<Texture>> waiting;  // pictures read for their size only, so far
    std::vector<std::weak_ptr<Texture>> early;    // textures made before the context, still unnamed
    bool cpuCopies = false;                       // small textures keep their texels for light layers
};

namespace {

constexpr GLuint kPosition = 0, kColor = 1, kUv = 2;
// Textures up to this many pixels keep a copy of their texels where light layers are drawn by our
// own span rasteriser: particles, sparkles. Larger ones are drawn into a layer by OpenGL.
constexpr int kCpuCopyPixels = 128 * 128;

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

// For untextured batches (fills): the colour alone, without a texture fetch.
const char* const kFillShader = R"(#version 100
precision mediump float;
varying vec4 vColor;
void main() {
    gl_FragColor = vColor;
}
)";

// Decoded rows: RGBA, or RGB (three bytes a pixel) for a picture without transparency; `pitch` bytes apart.
struct Pixels {
    const uint8_t* data;
    int width, height, pitch, channels;
};

// The unpack alignment under which OpenGL steps `pitch` bytes from row to row; 0 when none does.
GLint rowAlignment(const Pixels& p) {
    const int row = p.width * p.channels;
    for (GLint a : {8, 4, 2, 1})
        if ((row + a - 1) / a * a == p.pitch) return a;
    return 0;
}

// A large picture shown at half size or less in the window is kept at half its resolution (each texel
// the alpha-weighted mean of four): the window cannot show more of it, and it takes a quarter of the
// memory. Small pictures are kept whole, so details drawn enlarged stay sharp.
constexpr int kHalvedFrom = 512 * 512;

// The picture at half resolution, in tightly packed rows of the same channels.
std::vector<uint8_t> halve(const Pixels& p, int& hw, int& hh) {
    const int w = p.width, h = p.height, c = p.channels;
    hw = (w + 1) / 2;
    hh = (h + 1) / 2;
    std::vector<uint8_t> out(static_cast<size_t>(hw) * hh * c);
    for (int y = 0; y < hh; ++y) {
        // The two source rows (the last one twice for an odd height), and columns likewise.
        const uint8_t* rows[2] = {p.data + static_cast<size_t>(2 * y) * p.pitch,
                                  p.data + static_cast<size_t>(std::min(2 * y + 1, h - 1)) * p.pitch};
        uint8_t* q = &out[static_cast<size_t>(y) * hw * c];
        for (int x = 0; x < hw; ++x, q += c) {
            const int x0 = 2 * x * c, x1 = std::min(2 * x + 1, w - 1) * c;
            const uint8_t* pt[4] = {rows[0] + x0, rows[0] + x1, rows[1] + x0, rows[1] + x1};
            unsigned r = 0, g = 0, b = 0, a = 0;
            for (const uint8_t* t : pt) {
                const unsigned alpha = c == 4 ? t[3] : 255;
                r += t[0] * alpha;
                g += t[1] * alpha;
                b += t[2] * alpha;
                a += alpha;
            }
            if (a == 4 * 255) {  // opaque: the plain mean
                q[0] = static_cast<uint8_t>((pt[0][0] + pt[1][0] + pt[2][0] + pt[3][0] + 2) / 4);
                q[1] = static_cast<uint8_t>((pt[0][1] + pt[1][1] + pt[2][1] + pt[3][1] + 2) / 4);
                q[2] = static_cast<uint8_t>((pt[0][2] + pt[1][2] + pt[2][2] + pt[3][2] + 2) / 4);
            } else {
                q[0] = static_cast<uint8_t>(a ? (r + a / 2) / a : 0);
                q[1] = static_cast<uint8_t>(a ? (g + a / 2) / a : 0);
                q[2] = static_cast<uint8_t>(a ? (b + a / 2) / a : 0);
            }
            if (c == 4) q[3] = static_cast<uint8_t>((a + 2) / 4);
        }
    }
    return out;
}

// A texture name with its sampling set; its texels come with texImage().
GLuint newTextureName(const GlApi& gl, GLint filter = GL_LINEAR) {
    GLuint id = 0;
    gl.GenTextures(1, &id);
    gl.BindTexture(GL_TEXTURE_2D, id);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// Into the texture bound.
void texImage(const GlApi& gl, int w, int h, const void* pixels, GLenum format, GLint alignment) {
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
}

GLuint uploadTexture(const GlApi& gl, int w, int h, const void* rgba, GLint filter = GL_LINEAR) {
    GLuint id = newTextureName(gl, filter);
    texImage(gl, w, h, rgba, GL_RGBA, 4);
    return id;
}

// Into the texture bound. RGB pixels go up as they are: sampled, they read as opaque.
void uploadPixels(const GlApi& gl, const Pixels& p) {
    texImage(gl, p.width, p.height, p.data, p.channels == 3 ? GL_RGB : GL_RGBA, rowAlignment(p));
}

class GlTexture : public Texture {
public:
    // A picture of w x h pixels in the texture `id`, its texels given by fill(). `halvedFrom`: the file
    // when the picture is kept halved, to load it whole again if the window grows.
    GlTexture(std::shared_ptr<GlGraphics::Shared> shared, GLuint id, int w, int h, std::string name,
              std::string halvedFrom)
        : Texture(w, h, std::move(name)),
          shared_(std::move(shared)),
          id_(id),
          serial_(++shared_->serials),
          halvedPath_(std::move(halvedFrom)),
          texelsWide_(halvedPath_.empty() ? w : (w + 1) / 2),
          texelsHigh_(halvedPath_.empty() ? h : (h + 1) / 2) {}
    ~GlTexture() override {
        if (shared_->alive && id_) shared_->released.push_back(id_);
    }
    // Measures the pixels for the visible bounds and opacity (RGB ones are opaque throughout) and
    // uploads them, halved if the picture is kept halved.
    void fill(const GlApi& gl, const Pixels& pixels) {
        waitingPath_.clear();
        if (pixels.channels == 3)
            markOpaque();
        else
            measureAlpha(pixels.data + 3, 4, pixels.pitch, halved() ? 3 : 1);  // a halved texel spans two
        if (shared_->cpuCopies && pixels.channels == 4 && width() * height() <= kCpuCopyPixels)
            cpu_ = std::make_unique<SoftwareTexture>(pixels.data, pixels.pitch, width(), height(), name());
        gl.BindTexture(GL_TEXTURE_2D, id_);
        if (!halved()) return uploadPixels(gl, pixels);
        int hw = 0, hh = 0;
        const std::vector<uint8_t> half = halve(pixels, hw, hh);
        uploadPixels(gl, {half.data(), hw, hh, hw * pixels.channels, pixels.channels});
    }
    // The file could not be decoded after all: nothing to see.
    void fillClear(const GlApi& gl) {
        waitingPath_.clear();
        const uint8_t clear[4] = {0, 0, 0, 0};
        measureAlpha(clear + 3, 0, 0);
        gl.BindTexture(GL_TEXTURE_2D, id_);
        texImage(gl, 1, 1, clear, GL_RGBA, 4);
    }
    // Made before the device's context: the pixels (or that there are none to see) are kept until the
    // texture has a name.
    void keep(const Pixels& pixels) {
        waitingPath_.clear();
        kept_.assign(pixels.data, pixels.data + static_cast<size_t>(pixels.pitch) * pixels.height);
        keptPixels_ = pixels;
        keptPixels_.data = kept_.data();
    }
    void keepClear() {
        waitingPath_.clear();
        keptClear_ = true;
    }
    void fillKept(const GlApi& gl) {
        if (keptClear_) fillClear(gl);
        if (!kept_.empty()) fill(gl, keptPixels_);
        kept_ = {};
        keptClear_ = false;
    }
    void setId(GLuint id) const { id_ = id; }
    // The pixels are read from `path` later, by fill(); `opaque` as the file's header tells.
    void awaitPixels(std::string path, bool opaque) {
        waitingPath_ = std::move(path);
        if (opaque) markOpaque();
    }
    const std::string& waitingPath() const { return waitingPath_; }
    // Its texels for our own span rasteriser, if it keeps them.
    const SoftwareTexture* cpu() const { return cpu_.get(); }
    GLuint id() const { return id_; }
    uint64_t serial() const { return serial_; }
    // Texels of the picture on the device (fewer than its pixels when halved).
    int texelsWide() const { return texelsWide_; }
    int texelsHigh() const { return texelsHigh_; }
    bool halved() const { return !halvedPath_.empty(); }
    const std::string& halvedPath() const { return halvedPath_; }
    // The whole picture now stands in for the halved one.
    void replace(GLuint id) const {
        shared_->released.push_back(id_);
        id_ = id;
        serial_ = ++shared_->serials;
        keepWhole();
    }
    // Kept whole from now on (for a picture still waiting for its pixels: they go up whole).
    void keepWhole() const {
        halvedPath_.clear();
        texelsWide_ = width(), texelsHigh_ = height();
    }
    void keepAsIs() const { halvedPath_.clear(); }

private:
    std::shared_ptr<GlGraphics::Shared> shared_;
    mutable GLuint id_;
    mutable uint64_t serial_;
    mutable std::string halvedPath_;
    std::string waitingPath_;
    mutable int texelsWide_, texelsHigh_;
    std::vector<uint8_t> kept_;
    Pixels keptPixels_{};
    bool keptClear_ = false;
    std::unique_ptr<SoftwareTexture> cpu_;
};

// Compiled without waiting for the driver: whether it compiled is asked only when its program does
// not link (each question waits for the driver, and a browser's driver is in another process).
GLuint compile(const GlApi& gl, GLenum kind, const char* source) {
    GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    return shader;
}

// Why `shader` did not compile; empty when it did.
std::string compileError(const GlApi& gl, GLuint shader) {
    GLint done = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (done) return {};
    char log[512] = {};
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    return std::string("shader: ") + log;
}

}  // namespace

GlGraphics::GlGraphics(SDL_Window* window, int frameWidth, int frameHeight, bool vsync, bool contextLater)
    : window_(window),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      vsyncWanted_(vsync),
      shared_(std::make_shared<Shared>()) {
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
        for (const Program* p : {&tinted_, &plain_, &fill_})
            if (p->id) gl.DeleteProgram(p->id);
    }
    shared_->alive = false;
    shared_->released.clear();
    if (context_) SDL_GL_DeleteContext(context_);
}

void GlGraphics::startProgram(Program& program, const char* fragmentShader) {
    const GlApi& gl = *gl_;
    program.vertexShader = compile(gl, GL_VERTEX_SHADER, kVertexShader);
    program.fragmentShader = compile(gl, GL_FRAGMENT_SHADER, fragmentShader);
    program.id = gl.CreateProgram();
    gl.AttachShader(program.id, program.vertexShader);
    gl.AttachShader(program.id, program.fragmentShader);
    gl.BindAttribLocation(program.id, kPosition, "position");
    gl.BindAttribLocation(program.id, kColor, "color");
    gl.BindAttribLocation(program.id, kUv, "uv");
    gl.LinkProgram(program.id);
}

bool GlGraphics::finishProgram(Program& program) {
    const GlApi& gl = *gl_;
    GLint linked = 0;
    gl.GetProgramiv(program.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        error_ = compileError(gl, program.vertexShader);
        if (error_.empty()) error_ = compileError(gl, program.fragmentShader);
        if (error_.empty()) {
            char log[512] = {};
            gl.GetProgramInfoLog(program.id, sizeof log, nullptr, log);
            error_ = std::string("shader program: ") + log;
        }
    }
    gl.DeleteShader(program.vertexShader);
    gl.DeleteShader(program.fragmentShader);
    program.vertexShader = program.fragmentShader = 0;
    if (!linked) return false;
    gl.UseProgram(program.id);
    gl.Uniform1i(gl.GetUniformLocation(program.id, "picture"), 0);
    program.frame = gl.GetUniformLocation(program.id, "frame");
    return true;
}

bool GlGraphics::createPipeline() {
    // All three are compiled and linked before any is asked whether it linked, so that the driver
    // works on them together.
    startProgram(tinted_, kTintedShader);
    startProgram(plain_, kPlainShader);
    startProgram(fill_, kFillShader);
    bool linked = true;
    for (Program* program : {&tinted_, &plain_, &fill_}) linked = finishProgram(*program) && linked;
    if (!linked) return false;
    const GlApi& gl = *gl_;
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
    // Before the first frame is shown, a picture is read for its size only: its pixels come when a
    // frame draws it or, if the first frame hides it (under an opening picture), a picture a frame
    // once that frame is shown.
    if (presents_ == 0) {
        const std::optional<ImageHeader> header = readImageHeader(path, maxSide, why);
        if (!header && !why.empty()) return nullptr;
        if (header) {
            auto texture = std::make_shared<GlTexture>(shared_, gl_ ? newTextureName(*gl_) : 0, header->width,
                                                       header->height, name, halvedFrom(header->width, header->height));
            texture->awaitPixels(path, header->opaque);
            shared_->waiting.push_back(texture);
            if (!gl_) shared_->early.push_back(texture);
            return texture;
        }
    }
    const auto make = [&](const uint8_t* data, int pitch, int w, int h, int channels) {
        return makeTexture(data, pitch, w, h, channels, name, halvedFrom(w, h));
    };
    return decodeTexture(path, maxSide, why, make, true);
}

void GlGraphics::giveWaitingPixels(bool drawnOnly) {
    std::vector<std::weak_ptr<Texture>>& waiting = shared_->waiting;
    std::erase_if(waiting, [](const std::weak_ptr<Texture>& w) { return w.expired(); });
    for (size_t i = 0; i < waiting.size();) {
        const auto texture = std::static_pointer_cast<GlTexture>(waiting[i].lock());
        const auto drawsIt = [&](const Command& c) { return c.serial == texture->serial(); };
        if (drawnOnly && std::none_of(frame_.commands.begin(), frame_.commands.end(), drawsIt)) {
            ++i;
            continue;
        }
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
        fillWaiting(*texture);
        if (!drawnOnly) return;
    }
}

void GlGraphics::fillWaiting(Texture& texture) {
    auto& waiting = static_cast<GlTexture&>(texture);
    std::string why = "its pixels do not match its header";
    bool filled = false;
    const auto fill = [&](const uint8_t* data, int pitch, int w, int h, int channels) {
        const Pixels pixels{data, w, h, pitch, channels};
        if (w == waiting.width() && h == waiting.height() && rowAlignment(pixels)) {
            if (gl_)
                waiting.fill(*gl_, pixels);
            else
                waiting.keep(pixels);
            filled = true;
        }
        return nullptr;
    };
    decodeTexture(waiting.waitingPath(), 0, why, fill, true);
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

namespace {

// The rectangle's pixels that lie in the output too; empty (w or h 0) when none do.
SDL_Rect within(const SDL_Rect& r, const SDL_Rect& o) {
    SDL_Rect out{};
    if (!SDL_IntersectRect(&r, &o, &out)) return {0, 0, 0, 0};
    return out;
}

// True when the four vertices lie on the corners of one upright rectangle.
bool upright(const Vertex* v) {
    const float x0 = v[0].x, y0 = v[0].y;
    float x1 = x0, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        if (v[i].x != x0) x1 = v[i].x;
        if (v[i].y != y0) y1 = v[i].y;
    }
    int corners = 0;
    for (int i = 0; i < 4; ++i) {
        if ((v[i].x != x0 && v[i].x != x1) || (v[i].y != y0 && v[i].y != y1)) return false;
        corners |= 1 << ((v[i].x == x1 && x1 != x0) + 2 * (v[i].y == y1 && y1 != y0));
    }
    return corners == 15;
}

// True when the six indices make two triangles that together cover the upright quad `v`: each
// triangle takes three corners, and the corners they leave out lie opposite each other.
bool coversQuad(const Vertex* v, const int* t) {
    if (!std::all_of(t, t + 6, [](int k) { return k >= 0 && k < 4; })) return false;
    const float x0 = std::min({v[0].x, v[1].x, v[2].x, v[3].x}), y0 = std::min({v[0].y, v[1].y, v[2].y, v[3].y});
    const auto corner = [&](int k) { return (v[k].x != x0) + 2 * (v[k].y != y0); };
    int left[2];
    for (int i = 0; i < 2; ++i) {
        const int a = corner(t[3 * i]), b = corner(t[3 * i + 1]), c = corner(t[3 * i + 2]);
        if (a == b || b == c || a == c) return false;
        left[i] = 6 - a - b - c;  // corners are 0 to 3
    }
    return (left[0] ^ left[1]) == 3;
}

// Where texel (0, 0) of a texture `texels` in size lands when every vertex shows it one texel to a
// pixel, unturned and unflipped (a whole texture's outline drawn at its own size); nothing otherwise.
std::optional<Vec2> texelOrigin(const Vertex* v, int count, Size texels) {
    if (texels.width <= 0 || texels.height <= 0 || count < 3) return std::nullopt;
    constexpr float kSlack = 1e-3f;
    const Vec2 origin{v[0].x - v[0].u * texels.width, v[0].y - v[0].v * texels.height};
    for (int i = 1; i < count; ++i)
        if (std::fabs(v[i].x - v[i].u * texels.width - origin.x) > kSlack ||
            std::fabs(v[i].y - v[i].v * texels.height - origin.y) > kSlack)
            return std::nullopt;
    return origin;
}

// True when the upright quad `v` (whole output pixels at its corners) shows its texture one texel to a
// pixel, each pixel's centre on a texel's centre: filtering then gives back the texel itself, and
// nearest sampling (which a software rasteriser does much faster) shows exactly the same.
bool texelPerPixel(const Vertex* v, Size texels) {
    if (texels.width <= 0 || texels.height <= 0) return false;
    constexpr float kSlack = 1e-3f;
    const auto whole = [&](float value) { return std::fabs(value - std::round(value)) < kSlack; };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Texel coordinates must step one to one with the pixels along each axis, not across.
            const float dx = v[j].x - v[i].x, dy = v[j].y - v[i].y;
            const float du = (v[j].u - v[i].u) * texels.width, dv = (v[j].v - v[i].v) * texels.height;
            if (std::fabs(du - dx) > kSlack || std::fabs(dv - dy) > kSlack) return false;
        }
    return whole(v[0].x) && whole(v[0].y) && whole(v[0].u * texels.width - v[0].x) &&
           whole(v[0].v * texels.height - v[0].y);
}

}  // namespace

void GlGraphics::Frame::reset() {
    vertices.clear();
    indices.clear();
    callIndices.clear();
    commands.clear();
    commandBounds.clear();
    items.clear();
    layers.clear();
    covered = false;
}

void GlGraphics::Frame::darken(uint8_t keep) {
    if (keep == 255) return;
    // Blending is linear in the colours drawn, so scaling them scales the frame they make.
    const auto scale = [keep](uint8_t& c) { c = static_cast<uint8_t>((c * keep + 127) / 255); };
    scale(clear.r), scale(clear.g), scale(clear.b);
    for (Item& item : items) {
        if (item.state.layer) continue;  // a layer is scaled where it is added to the frame
        item.state.plain = false;
        for (size_t v = item.firstVertex; v < item.firstVertex + item.vertexCount; ++v)
            scale(vertices[v].r), scale(vertices[v].g), scale(vertices[v].b);
    }
    for (Command& c : commands) {
        if (c.layer) continue;
        c.plain = false;
        if (c.blend == Blend::Additive) c.clamped = true;  // its white is now `keep`
    }
}

bool GlGraphics::Frame::sameItem(size_t i, const Frame& o, size_t j) const {
    const Item& a = items[i];
    const Item& b = o.items[j];
    return a.state.sameState(b.state) && a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
           std::memcmp(&vertices[a.firstVertex], &o.vertices[b.firstVertex], a.vertexCount * sizeof(Vertex)) == 0 &&
           std::equal(callIndices.begin() + a.firstIndex, callIndices.begin() + a.firstIndex + a.indexCount,
                      o.callIndices.begin() + b.firstIndex);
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
    if (openLayer_ && cpuLayer_.open() && (!glTexture || glTexture->cpu())) {
        // Drawn into the layer here; recorded all the same, to tell a changed layer from the last.
        const TexelSource source = glTexture ? glTexture->cpu()->source() : TexelSource{};
        FillCounts unread;  // the software device's fill counts; this device has its own measures
        cpuLayer_.draw(glTexture ? &source : nullptr, vertices, vertexCount, indices, indexCount, unread);
        next.onCpu = true;
    }
    const Size texels = glTexture ? Size(float(glTexture->texelsWide()), float(glTexture->texelsHigh())) : Size();
    record(next, texels, vertices, vertexCount, indices, indexCount);
}

void GlGraphics::drawLayersOnCpu(bool on) {
    cpuLayers_ = on;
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
    const Layer layer{box->x, box->y, scale, box->width, box->height, {}, 0, 0};
    // Room for a cleared border, so that filtering at the layer's edge adds nothing.
    if (!ensureLayerTarget(frame_.layers.size() + 1, layer.width + 1, layer.height + 1)) return false;
    frame_.layers.push_back(layer);
    openLayer_ = frame_.layers.size();
    layerDrawn_ = false;
    if (cpuLayers_) cpuLayer_.begin(area, scale, frame_.width, frame_.height);
    return true;
}

void GlGraphics::endLightLayer(const std::vector<Rect>& lit) {
    if (!openLayer_) return;
    Layer& layer = frame_.layers[openLayer_ - 1];
    const LayerTarget& target = layerTargets_[openLayer_ - 1];
    openLayer_ = 0;
    if (cpuLayer_.open() && layerDrawn_) {
        // Its light as RGBA rows with the target's cleared border, to go up before the frame is drawn.
        const int w = std::min(layer.width + 1, target.width), h = std::min(layer.height + 1, target.height);
        layer.uploadWidth = w, layer.uploadHeight = h;
        layer.texels.assign(static_cast<size_t>(w) * h * 4, 0);
        const std::vector<uint32_t>& light = cpuLayer_.light();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* out = &layer.texels[(static_cast<size_t>(y) * w + x) * 4];
                const uint32_t p = x < layer.width && y < layer.height ? light[size_t(y) * layer.width + x] : 0;
                out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p), out[3] = 255;
            }
    }
    cpuLayer_.close();
    if (!layerDrawn_) return;
    // The layer added to the frame where it holds light: its light is colour over an opaque black.
    layerVertices_.clear();
    layerIndices_.clear();
    layerQuads(lit, {layer.x, layer.y}, layer.scale, {1.f / target.width, 1.f / target.height}, layerVertices_,
               layerIndices_);
    record({target.texture, target.serial, Blend::Additive, false, true, 0, clip_, 0, 0, 0}, Size(),
           layerVertices_.data(), static_cast<int>(layerVertices_.size()), layerIndices_.data(),
           static_cast<int>(layerIndices_.size()));
}

void GlGraphics::record(Command next, Size texels, const Vertex* vertices, int vertexCount, const int* indices,
                        int indexCount) {
    Frame& f = frame_;
    // An upright quad starts on a whole output pixel: a slow drift redraws only when it crosses one.
    Vertex quad[4];
    if (vertexCount == 4 && upright(vertices)) {
        const float x = std::min({vertices[0].x, vertices[1].x, vertices[2].x, vertices[3].x});
        const float y = std::min({vertices[0].y, vertices[1].y, vertices[2].y, vertices[3].y});
        const float dx = std::round(x) - x, dy = std::round(y) - y;
        for (int i = 0; i < 4; ++i) {
            quad[i] = vertices[i];
            quad[i].x += dx;
            quad[i].y += dy;
        }
        vertices = quad;
        const float x1 = std::max({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
        const float y1 = std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
        if (!next.layer && !next.clip && indexCount == 6 && x + dx <= 0 && y + dy <= 0 && x1 >= f.width &&
            y1 >= f.height && coversQuad(quad, indices)) {
            // Over the whole output. One colour of fill costs no pass over every pixel: an opaque one
            // is the frame's clear colour, and black (a pop-up's dimming) scales the colours drawn
            // before it instead of what they left in the frame. Added light was clamped at white
            // before the dimming: scaled, it is clamped at the dimmed white.
            const Vertex& c = quad[0];
            const bool oneFill = next.texture == white_ && next.blend == Blend::Alpha &&
                                 std::all_of(quad, quad + 4, [&](const Vertex& v) {
                                     return v.r == c.r && v.g == c.g && v.b == c.b && v.a == c.a;
                                 });
            if (oneFill && next.opaque) {
                f.reset();
                f.clear = {c.r, c.g, c.b, 255};
                return;
            }
            // Light added as it is (a layer's, say) can be clamped at the dimmed white right after it.
            const bool clampable = std::all_of(f.items.begin(), f.items.end(), [&](const Item& item) {
                return item.state.layer || item.state.blend != Blend::Additive || (item.state.plain && minBlend_);
            });
            if (oneFill && (c.r | c.g | c.b) == 0 && clampable) {
                f.darken(static_cast<uint8_t>(255 - c.a));
                return;
            }
            // Opaque: nothing recorded before it can show.
            if (next.opaque) {
                f.reset();
                f.covered = true;
            }
        }
        next.nearest = texelPerPixel(quad, texels);
    } else if (const std::optional<Vec2> origin = texelOrigin(vertices, vertexCount, texels)) {
        // Any other outline showing a texel a pixel (a picture drawn as its shape) is placed as its
        // box would be, on whole pixels, where it shows its texels unfiltered.
        const float dx = std::round(origin->x) - origin->x, dy = std::round(origin->y) - origin->y;
        placed_.assign(vertices, vertices + vertexCount);
        for (Vertex& v : placed_) v.x += dx, v.y += dy;
        vertices = placed_.data();
        next.nearest = true;
    }
    float x0 = vertices[0].x, y0 = vertices[0].y, x1 = x0, y1 = y0;
    for (int i = 1; i < vertexCount; ++i) {
        x0 = std::min(x0, vertices[i].x);
        x1 = std::max(x1, vertices[i].x);
        y0 = std::min(y0, vertices[i].y);
        y1 = std::max(y1, vertices[i].y);
    }
    const int bx = static_cast<int>(std::floor(x0)), by = static_cast<int>(std::floor(y0));
    SDL_Rect bounds = within({bx, by, static_cast<int>(std::ceil(x1)) - bx, static_cast<int>(std::ceil(y1)) - by},
                             {0, 0, f.width, f.height});
    if (next.clip)
        bounds = within(bounds, {next.clip->x, f.height - next.clip->y - next.clip->h, next.clip->w, next.clip->h});
    const size_t base = f.vertices.size();
    f.items.push_back(
        {next, base, static_cast<size_t>(vertexCount), f.callIndices.size(), static_cast<size_t>(indexCount), bounds});
    f.callIndices.insert(f.callIndices.end(), indices, indices + indexCount);
    f.vertices.insert(f.vertices.end(), vertices, vertices + vertexCount);
    next.vertexBase = base;
    next.firstIndex = f.indices.size();
    // A command continues the last one when the state matches and its indices still fit 16 bits.
    Command* open = nullptr;
    if (!f.commands.empty() && f.commands.back().sameState(next)) open = &f.commands.back();
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int* t = indices + i;
        if (std::min({t[0], t[1], t[2]}) < 0 || std::max({t[0], t[1], t[2]}) >= vertexCount) continue;
        const size_t lo = base + std::min({t[0], t[1], t[2]}), hi = base + std::max({t[0], t[1], t[2]});
        if (!open || lo < open->vertexBase || hi - open->vertexBase > 0xffff) {
            next.vertexBase = lo;
            next.firstIndex = f.indices.size();
            f.commands.push_back(next);
            f.commandBounds.push_back({0, 0, 0, 0});
            open = &f.commands.back();
        }
        for (int k = 0; k < 3; ++k) f.indices.push_back(static_cast<uint16_t>(base + t[k] - open->vertexBase));
        open->indexCount += 3;
        SDL_Rect& b = f.commandBounds.back();
        if (b.w <= 0 || b.h <= 0) b = bounds;
        else SDL_UnionRect(&b, &bounds, &b);
    }
}

std::vector<SDL_Rect> GlGraphics::damage() const {
    const Frame& f = frame_;
    const SDL_Rect whole{0, 0, f.width, f.height};
    if (!shownValid_ || f.width != shown_.width || f.height != shown_.height || f.items.size() != shown_.items.size() ||
        f.covered != shown_.covered || (!f.covered && !(f.clear == shown_.clear)) ||
        f.layers.size() != shown_.layers.size())
        return {whole};
    std::vector<SDL_Rect> regions;
    const auto add = [&](SDL_Rect r) {
        if (r.w <= 0 || r.h <= 0) return;
        // Overlapping regions are drawn as one.
        for (size_t i = 0; i < regions.size();) {
            if (SDL_HasIntersection(&regions[i], &r)) {
                SDL_UnionRect(&regions[i], &r, &r);
                regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
            } else {
                ++i;
            }
        }
        regions.push_back(r);
    };
    // A light layer's change does not show in the draw that adds it to the frame: a layer placed
    // differently or drawn differently changes the frame wherever it is added, in either frame.
    std::vector<bool> layerChanged(f.layers.size());
    for (size_t n = 0; n < f.layers.size(); ++n) layerChanged[n] = !(f.layers[n] == shown_.layers[n]);
    // Changes scattered all over (a cloud of particles) are not worth sorting out.
    constexpr size_t kScattered = 16;
    for (size_t i = 0; i < f.items.size(); ++i) {
        if (f.sameItem(i, shown_, i)) continue;
        if (const size_t layer = f.items[i].state.layer) {
            layerChanged[layer - 1] = true;
            continue;
        }
        add(f.items[i].bounds);
        add(shown_.items[i].bounds);
        if (regions.size() > kScattered) return {whole};
    }
    for (size_t n = 0; n < f.layers.size(); ++n) {
        if (!layerChanged[n]) continue;
        const uint64_t serial = layerTargets_[n].serial;
        for (size_t i = 0; i < f.items.size(); ++i)
            if (f.items[i].state.serial == serial) add(f.items[i].bounds);
        for (size_t i = 0; i < shown_.items.size(); ++i)
            if (shown_.items[i].state.serial == serial) add(shown_.items[i].bounds);
    }
    if (regions.empty()) return regions;  // nothing changed
    // Each region is one more pass over the frame's draws: past four, the two whose union adds least
    // become one.
    const auto areaOf = [](const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; };
    while (regions.size() > 4) {
        size_t bestA = 0, bestB = 1;
        long bestGrowth = -1;
        for (size_t a = 0; a < regions.size(); ++a)
            for (size_t b = a + 1; b < regions.size(); ++b) {
                SDL_Rect u;
                SDL_UnionRect(&regions[a], &regions[b], &u);
                const long growth = areaOf(u) - areaOf(regions[a]) - areaOf(regions[b]);
                if (bestGrowth < 0 || growth < bestGrowth) bestA = a, bestB = b, bestGrowth = growth;
            }
        SDL_Rect u;
        SDL_UnionRect(&regions[bestA], &regions[bestB], &u);
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(bestB));
        regions[bestA] = u;
    }
    // Worth it only when the regions' fill is clearly less than the whole frame's: the frame's draws
    // within them (the layers are drawn whole either way), their clearing, and a kept copy's showing
    // it whole afterwards.
    const long outputArea = areaOf(whole);
    long wholeFill = f.covered ? 0 : outputArea, partFill = keepsBackBuffer_ ? 0 : outputArea;
    for (const SDL_Rect& r : regions) partFill += f.covered ? 0 : areaOf(r);
    for (const Item& item : f.items) {
        if (item.state.layer) continue;
        wholeFill += areaOf(item.bounds);
        for (const SDL_Rect& r : regions) partFill += areaOf(within(item.bounds, r));
    }
    if (partFill * 10 > wholeFill * 8) return {whole};
    return regions;
}

void GlGraphics::drawRecorded() {
    if (!ok_ || !cleared_) return;
    drawInto(0, {});
    kept_ = false;
}

void GlGraphics::drawInto(unsigned framebuffer, const std::vector<SDL_Rect>& regions) {
    if (!shared_->waiting.empty()) giveWaitingPixels(true);
    const GlApi& gl = *gl_;
    const Frame& f = frame_;
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.Viewport(0, 0, f.width, f.height);
    project({2.0f / f.width, -2.0f / f.height, -1.0f, 1.0f});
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
            const Layer& l = f.layers[layer - 1];
            if (!l.texels.empty()) {
                // Drawn by the span rasteriser: its light goes up into the target, and only what OpenGL
                // must still draw there is drawn into it.
                gl.BindTexture(GL_TEXTURE_2D, layerTargets_[layer - 1].texture);
                gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
                gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, l.uploadWidth, l.uploadHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                 l.texels.data());
            }
            const auto drawnHere = [&](const Command& c) { return c.layer == layer && !c.onCpu; };
            if (!l.texels.empty() && std::none_of(f.commands.begin(), f.commands.end(), drawnHere)) continue;
            enterLayer(layer, l.texels.empty());
            entered = true;
            std::optional<Command> last;
            for (const Command& c : f.commands)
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
    // Textures let go of during the frame may have been drawn in it; their names go now.
    for (GLuint id : shared_->released) gl.DeleteTextures(1, &id);
    shared_->released.clear();
}

void GlGraphics::drawCommands(const SDL_Rect* region) {
    const Frame& f = frame_;
    std::optional<Command> last;
    // The region as a scissor box (origin bottom-left).
    const std::optional<SDL_Rect> box =
        region ? std::optional<SDL_Rect>(SDL_Rect{region->x, f.height - region->y - region->h, region->w, region->h})
               : std::nullopt;
    for (size_t k = 0; k < f.commands.size(); ++k) {
        Command c = f.commands[k];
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
void GlGraphics::drawCommand(const Command& c, std::optional<Command>& last) {
    const GlApi& gl = *gl_;
    if (!last || last->vertexBase != c.vertexBase) pointAttributes(c.vertexBase);
    if (!last || last->texture != c.texture) gl.BindTexture(GL_TEXTURE_2D, c.texture);
    if (!last || last->texture != c.texture || last->nearest != c.nearest) {
        const GLint filter = c.nearest ? GL_NEAREST : GL_LINEAR;
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    const auto program = [&](const Command& k) {
        return k.texture == white_ ? fill_.id : k.plain ? plain_.id : tinted_.id;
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
    if (c.clip && (!last || !Command::sameClip(last->clip, c.clip)))
        gl.Scissor(c.clip->x, c.clip->y, c.clip->w, c.clip->h);
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_SHORT,
                    reinterpret_cast<const void*>(c.firstIndex * sizeof(uint16_t)));
    ++lastDrawCalls_;
    if (c.clamped) {
        // The same triangles in their vertex colour (the dimmed white) keep the lower of it and the frame.
        constexpr GLenum kMin = 0x8007;  // GL_MIN_EXT
        gl.UseProgram(fill_.id);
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
    const Frame& f = frame_;
    // Back to the target the frame was being drawn into, whichever that is.
    gl.BindFramebuffer(GL_FRAMEBUFFER, layer ? layerTargets_[layer - 1].framebuffer : GLuint(outerFramebuffer_));
    std::array<float, 4> frame = {2.0f / f.width, -2.0f / f.height, -1.0f, 1.0f};
    if (layer) {
        // Output pixels to the layer's pixels, rows top first from the target's first row.
        const Layer& l = f.layers[layer - 1];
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
    project(frame);
}

void GlGraphics::project(const std::array<float, 4>& frame) {
    for (const Program* p : {&plain_, &tinted_, &fill_}) {
        gl_->UseProgram(p->id);
        gl_->Uniform4f(p->frame, frame[0], frame[1], frame[2], frame[3]);
    }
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
    gl.UseProgram(plain_.id);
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
        if (cleared_ && !shared_->waiting.empty()) giveWaitingPixels(true);
        cleared_ = false;
        return;
    }
    if (presents_ > 0 && !shared_->waiting.empty()) giveWaitingPixels(false);
    if (cleared_) {
        std::vector<SDL_Rect> regions = damage();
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
