// Textures on the device: the uploads, halving, and what a texture keeps until it can go up.
#include "engine/backends/gles2/GlTexture.h"

#include <algorithm>

namespace eng {

namespace {

// Textures up to this many pixels keep a copy of their texels where light layers are drawn by our
// own span rasteriser: particles, sparkles. Larger ones are drawn into a layer by OpenGL.
constexpr int kCpuCopyPixels = 128 * 128;

}  // namespace

GLint rowAlignment(const Pixels& p) {
    const int row = p.width * p.channels;
    for (GLint a : {8, 4, 2, 1})
        if ((row + a - 1) / a * a == p.pitch) return a;
    return 0;
}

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

GLuint newTextureName(const GlApi& gl, GLint filter) {
    GLuint id = 0;
    gl.GenTextures(1, &id);
    gl.BindTexture(GL_TEXTURE_2D, id);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

void texImage(const GlApi& gl, int w, int h, const void* pixels, GLenum format, GLint alignment) {
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
}

GLuint uploadTexture(const GlApi& gl, int w, int h, const void* rgba, GLint filter) {
    GLuint id = newTextureName(gl, filter);
    texImage(gl, w, h, rgba, GL_RGBA, 4);
    return id;
}

void uploadPixels(const GlApi& gl, const Pixels& p) {
    texImage(gl, p.width, p.height, p.data, p.channels == 3 ? GL_RGB : GL_RGBA, rowAlignment(p));
}

void GlTexture::fill(const GlApi& gl, const Pixels& pixels) {
    waitingPath_.clear();
    decode_.reset();
    if (pixels.channels == 3)
        markOpaque();
    else
        measureAlpha(pixels.data + 3, 4, pixels.pitch, halved() ? 3 : 1);  // a halved texel spans two
    if (shared_->cpuCopies && pixels.channels == 4 && width() * height() <= kCpuCopyPixels)
        cpu_ = std::make_unique<SoftwareTexture>(pixels.data, pixels.pitch, width(), height(), name());
    gl.BindTexture(GL_TEXTURE_2D, id_);
    if (!halved() || pixels.width == texelsWide_) return uploadPixels(gl, pixels);  // whole, or halved already
    int hw = 0, hh = 0;
    const std::vector<uint8_t> half = halve(pixels, hw, hh);
    uploadPixels(gl, {half.data(), hw, hh, hw * pixels.channels, pixels.channels});
}

void GlTexture::fillClear(const GlApi& gl) {
    waitingPath_.clear();
    decode_.reset();
    const uint8_t clear[4] = {0, 0, 0, 0};
    measureAlpha(clear + 3, 0, 0);
    gl.BindTexture(GL_TEXTURE_2D, id_);
    texImage(gl, 1, 1, clear, GL_RGBA, 4);
}

void GlTexture::keep(const Pixels& pixels) {
    waitingPath_.clear();
    decode_.reset();
    kept_.assign(pixels.data, pixels.data + static_cast<size_t>(pixels.pitch) * pixels.height);
    keptPixels_ = pixels;
    keptPixels_.data = kept_.data();
}

void GlTexture::fillKept(const GlApi& gl) {
    if (keptClear_) fillClear(gl);
    if (!kept_.empty()) fill(gl, keptPixels_);
    kept_ = {};
    keptClear_ = false;
}

void GlTexture::replace(GLuint id) const {
    shared_->released.push_back(id_);
    id_ = id;
    serial_ = ++shared_->serials;
    keepWhole();
}

}  // namespace eng
