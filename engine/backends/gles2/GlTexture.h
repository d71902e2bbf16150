// The OpenGL ES 2 device's textures: a picture in a texture name, with what the device keeps of it
// (its pixels until a context names it, the file it was halved from, a CPU copy for light layers), and
// the uploads of decoded rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/gles2/GlApi.h"
#include "engine/backends/sdl/BackgroundDecoder.h"
#include "engine/backends/raster/SoftwareTexture.h"
#include "engine/platform/Texture.h"

namespace eng {

// Textures may outlive the device (a cache released late): they hand their names back here, and the
// names are deleted after the frame that may still use them, while the context lives.
struct GlShared {
    GlApi gl;
    bool alive = true;
    uint64_t serials = 0;
    std::vector<GLuint> released;
    size_t releasedBytes = 0;  // texels of the textures let go of since the memory was last handed back
    std::vector<std::weak_ptr<Texture>> waiting;  // pictures read for their size only, so far
    std::vector<std::weak_ptr<Texture>> early;    // textures made before the context, still unnamed
    bool cpuCopies = false;                       // small textures keep their texels for light layers
};

// Decoded rows: RGBA, or RGB (three bytes a pixel) for a picture without transparency; `pitch` bytes apart.
struct Pixels {
    const uint8_t* data;
    int width, height, pitch, channels;
};

// The unpack alignment under which OpenGL steps `pitch` bytes from row to row; 0 when none does.
GLint rowAlignment(const Pixels& p);

// A large picture shown at half size or less in the window is kept at half its resolution (each texel
// the alpha-weighted mean of four): the window cannot show more of it, and it takes a quarter of the
// memory. Small pictures are kept whole, so details drawn enlarged stay sharp. A JPEG is decoded at half
// size by its decoder (ImageDecode.h), so the whole of it is never held even for a moment.
constexpr int kHalvedFrom = 512 * 512;

// The picture at half resolution, in tightly packed rows of the same channels.
std::vector<uint8_t> halve(const Pixels& p, int& hw, int& hh);

// A texture name with its sampling set; its texels come with texImage().
GLuint newTextureName(const GlApi& gl, GLint filter = GL_LINEAR);
// Into the texture bound.
void texImage(const GlApi& gl, int w, int h, const void* pixels, GLenum format, GLint alignment);
GLuint uploadTexture(const GlApi& gl, int w, int h, const void* rgba, GLint filter = GL_LINEAR);
// Into the texture bound. RGB pixels go up as they are: sampled, they read as opaque.
void uploadPixels(const GlApi& gl, const Pixels& p);

class GlTexture : public Texture {
public:
    // A picture of w x h pixels in the texture `id`, its texels given by fill(). `halvedFrom`: the file
    // when the picture is kept halved, to load it whole again if the window grows.
    GlTexture(std::shared_ptr<GlShared> shared, GLuint id, int w, int h, std::string name, std::string halvedFrom)
        : Texture(w, h, std::move(name)),
          shared_(std::move(shared)),
          id_(id),
          serial_(++shared_->serials),
          halvedPath_(std::move(halvedFrom)),
          texelsWide_(halvedPath_.empty() ? w : (w + 1) / 2),
          texelsHigh_(halvedPath_.empty() ? h : (h + 1) / 2) {}
    ~GlTexture() override {
        if (!shared_->alive || !id_) return;
        shared_->released.push_back(id_);
        shared_->releasedBytes += static_cast<size_t>(texelsWide_) * texelsHigh_ * 4;
    }
    // Whether `pixels` can give its texels: the whole picture or, kept halved, an opaque one (RGB)
    // decoded at half size already.
    bool fits(const Pixels& pixels) const {
        return (pixels.width == width() && pixels.height == height()) ||
               (halved() && pixels.channels == 3 && pixels.width == texelsWide_ && pixels.height == texelsHigh_);
    }
    // Measures the pixels for the visible bounds and opacity (RGB ones are opaque throughout) and
    // uploads them, halved if the picture is kept halved and they are whole.
    void fill(const GlApi& gl, const Pixels& pixels);
    // The file could not be decoded after all: nothing to see.
    void fillClear(const GlApi& gl);
    // Made before the device's context: the pixels (or that there are none to see) are kept until the
    // texture has a name.
    void keep(const Pixels& pixels);
    void keepClear() {
        waitingPath_.clear();
        keptClear_ = true;
    }
    void fillKept(const GlApi& gl);
    void setId(GLuint id) const { id_ = id; }
    // The pixels are read from `path` later, by fill(); `opaque` as the file's header tells.
    void awaitPixels(std::string path, bool opaque) {
        waitingPath_ = std::move(path);
        if (opaque) markOpaque();
    }
    const std::string& waitingPath() const { return waitingPath_; }
    // The decode of its pixels under way in the background, if one was started.
    void setDecode(std::shared_ptr<BackgroundDecoder::Job> job) { decode_ = std::move(job); }
    const std::shared_ptr<BackgroundDecoder::Job>& decode() const { return decode_; }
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
    void replace(GLuint id) const;
    // Kept whole from now on (for a picture still waiting for its pixels: they go up whole).
    void keepWhole() const {
        halvedPath_.clear();
        texelsWide_ = width(), texelsHigh_ = height();
    }
    void keepAsIs() const { halvedPath_.clear(); }

private:
    std::shared_ptr<GlShared> shared_;
    mutable GLuint id_;
    mutable uint64_t serial_;
    mutable std::string halvedPath_;
    std::string waitingPath_;
    std::shared_ptr<BackgroundDecoder::Job> decode_;
    mutable int texelsWide_, texelsHigh_;
    std::vector<uint8_t> kept_;
    Pixels keptPixels_{};
    bool keptClear_ = false;
    std::unique_ptr<SoftwareTexture> cpu_;
};

}  // namespace eng
