// The graphics device over OpenGL ES 2 (GLSL ES 1.00, so the same code serves desktops, WebGL and
// phones); SDL only supplies the window and the context. A frame's batches are recorded into one
// vertex and one index array and drawn at present() with one upload each and as few state changes
// as the batches allow. Opaque batches (an opaque texture or none, full vertex opacity, normal
// blending) are drawn with blending off, and whatever lies under an opaque quad over the whole output
// is not drawn at all; a fill of one colour over all of it becomes the clear colour, and a black one
// (dimming) darkens the colours drawn before it instead of taking a pass of its own (light added before
// it is then clamped at the dimmed white where it was added). Axis-aligned quads, and pictures drawn
// one texel to a pixel as their shapes, are placed on whole output pixels, so a slow drift changes
// the picture only when it crosses a pixel. A frame identical to the one on screen is neither drawn
// nor presented again; a frame that differs in a few places is redrawn only there, into a kept copy
// of the last frame that is then shown whole (or straight into the window, where its back buffer
// outlives a swap), so a screen with small animations costs little. Where the driver rasterises on
// the CPU, light layers are drawn by our own span rasteriser and sent up whole (GlCpuLayer.h); their
// light then known, they are added back only over the cells of the frame that it reaches.
//
// A picture without transparency goes up as RGB texels, opaque without an alpha scan; a large JPEG
// kept halved (GlTexture.h) is decoded at half size, never whole. A picture is
// read for its size only when it is asked for, so building a scene decodes nothing: a frame that draws
// it takes its pixels (waiting for them if need be). Once the first frame is shown, pictures are
// decoded on the threads of decodeInBackground(), one large picture at a time, and go up in the first
// frame after they are done; without threads (a page) they are decoded between frames within a
// budget, at least one a frame; pictures a frame must wait for are all decoded side by side. Once a
// megabyte of textures has been let go of, the freed memory goes back to the system (glibc).
// Before the first frame nothing is decoded in the background, so the first frame waits only for what
// it shows. While pictures are still on their way, decoding() says so and the director holds a new
// scene back (see Director.h), so that its first frame waits for none of them. The parts, one
// file each: the call table (GlApi), the shaders (GlShaders), textures (GlTexture), the frame record
// and its damage (GlFrame, CPU only), light layers on the CPU (GlCpuLayer), and this device.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backends/gles2/GlCpuLayer.h"
#include "engine/backends/gles2/GlFrame.h"
#include "engine/backends/gles2/GlShaders.h"
#include "engine/backends/sdl/BackgroundDecoder.h"
#include "engine/backends/sdl/FrameGraphics.h"
#include "engine/platform/Texture.h"

namespace eng {

struct GlApi;
struct GlShared;
class GlTexture;

class GlGraphics : public FrameGraphics {
public:
    // Makes an OpenGL ES 2 context for `window`, which shows frames of frameWidth x frameHeight fitted
    // into it; ok() is false (and error() says why) when that fails. With `contextLater` the context
    // waits for makeContext(), so that a page's launch need not wait for the browser's graphics: until
    // then pictures are read for their size only and textures made from pixels keep them, and all get
    // their texture names (and those pixels) when the context comes, before the first frame.
    GlGraphics(SDL_Window* window, int frameWidth, int frameHeight, bool vsync, bool contextLater = false);
    // Makes the context of a device made with `contextLater` (at once otherwise); false, with error(),
    // when that fails.
    bool makeContext();
    ~GlGraphics() override;
    GlGraphics(const GlGraphics&) = delete;
    GlGraphics& operator=(const GlGraphics&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // The driver's renderer string and whether the display paces our presents.
    const std::string& rendererName() const { return rendererName_; }
    bool vsync() const { return vsync_; }

    // Decodes pictures on up to `threads` threads of their own from the first frame shown on.
    void decodeInBackground(int threads);

    std::shared_ptr<Texture> loadTexture(const std::string& path, const std::string& name, std::string& why) override;
    std::shared_ptr<Texture> createTexture(const Image& image) override;
    bool decoding() const override;
    void clear(Color4B color) override;
    void drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount) override;
    void setClip(std::optional<Rect> pixels) override;
    void setBlend(Blend blend) override;
    void present() override;
    bool fillsClearTexels() const override { return true; }
    bool beginLightLayer(Rect area, float scale) override;
    void endLightLayer(const std::vector<Rect>& lit) override;

    Image readFrame() override;
    SDL_Rect frameRectInWindow() const override;
    Affine frameToOutput() const override;
    void finish() override;
    void invalidate() override { shownValid_ = false; }
    void finishDecodes() override;
    bool lastPresentShown() const override { return lastShown_; }
    // Light layers drawn by our own span rasteriser and sent up whole, rather than by OpenGL into their
    // targets: on by itself for drivers that rasterise on the CPU. Textures made from now on keep
    // what the rasteriser needs.
    void drawLayersOnCpu(bool on);

    // Draw calls of the last frame drawn (benchmarks), and frames presented so far.
    size_t drawCalls() const { return lastDrawCalls_; }
    uint64_t presents() const { return presents_; }

private:
    bool createPipeline();
    // Names (and fills) the textures made before the context.
    void nameEarlyTextures();
    // `channels`: 4 for RGBA rows, 3 for RGB ones (opaque); rows `pitch` bytes apart. `halvedFrom`: the
    // file, when the picture is kept halved.
    std::shared_ptr<Texture> makeTexture(const uint8_t* pixels, int pitch, int width, int height, int channels,
                                         std::string name, std::string halvedFrom);
    // Which pictures still waiting for their pixels get them: those the frame draws; those ready (their
    // background decodes done, the others then sent to the threads; without threads, any), as many as
    // a budget of the frame allows; every one.
    enum class Give { Drawn, Ready, All };
    void giveWaitingPixels(Give which);
    // Starts the background decode of a picture waiting for its pixels, unless `oneLarge` and it is
    // large while another large one is being decoded or waits to go up: their decoded rows would all
    // be held at once. A frame that waits for its pictures decodes them all side by side.
    void startDecode(GlTexture& texture, bool oneLarge = true);
    static bool large(const GlTexture& texture);
    void fillWaiting(Texture& texture);
    // Whether the window shows the frame at half size or less, so large pictures are kept halved.
    bool halving() const;
    void restoreWhole(const Texture& halved);
    void drawRecorded();
    // Deletes the names of the textures let go of; once a megabyte of texels has gone so, hands the
    // memory left free back to the system.
    void deleteReleased();
    void drawInto(unsigned framebuffer, const std::vector<SDL_Rect>& regions);
    void drawCommands(const SDL_Rect* region);
    bool ensureLayerTarget(size_t layer, int width, int height);
    // Draws into the layer's target from now on (0: the frame), cleared first if `clear`.
    void enterLayer(size_t layer, bool clear = true);
    void drawCommand(const GlCommand& c, std::optional<GlCommand>& last);
    // The vertex attributes read from the vertex buffer's `firstVertex` on.
    void pointAttributes(size_t firstVertex);
    bool keepFrame();
    void showKept();
    uint32_t readCorner() const;
    void markCorner();

    Size drawableSize() const;

    SDL_Window* window_;
    int frameWidth_, frameHeight_;
    bool vsyncWanted_;
    SDL_GLContext context_ = nullptr;
    std::shared_ptr<GlShared> shared_;
    const GlApi* gl_ = nullptr;
    bool ok_ = false, vsync_ = false;
    bool minBlend_ = false;  // the context keeps the lower of two colours (GL_EXT_blend_minmax)
    std::string error_, rendererName_;
    GlPrograms programs_;
    unsigned vertexBuffer_ = 0, indexBuffer_ = 0, white_ = 0;
    bool cleared_ = false;
    Blend blend_ = Blend::Alpha;
    std::optional<SDL_Rect> clip_;
    GlFrame frame_;  // the frame being recorded
    std::unique_ptr<BackgroundDecoder> decoder_;
    std::vector<Vertex> layerVertices_;
    std::vector<int> layerIndices_;
    size_t openLayer_ = 0;  // the layer draws go to now (0: the frame)
    bool layerDrawn_ = false;
    GlCpuLayer cpuLayer_;
    // The offscreen targets of the light layers, the nth layer of a frame in the nth; they are drawn
    // before the frame, so that the frame's drawing is not broken off for them.
    struct LayerTarget {
        unsigned framebuffer = 0, texture = 0;
        uint64_t serial = 0;
        int width = 0, height = 0;
    };
    std::vector<LayerTarget> layerTargets_;
    std::vector<uint64_t> layerSerials_;  // the targets' serials, for the damage
    unsigned outerFramebuffer_ = 0;  // what the layers return to
    size_t lastDrawCalls_ = 0;
    uint64_t presents_ = 0;
    // The frame on screen, as recorded.
    GlFrame shown_;
    bool shownValid_ = false, lastShown_ = false;
    // The kept copy of the frame on screen (a texture behind a framebuffer), valid when `kept_`.
    unsigned keptTexture_ = 0, keptFramebuffer_ = 0;
    int keptWidth_ = 0, keptHeight_ = 0;
    bool kept_ = false;
    int partialRun_ = 0;  // frames in a row changed in small regions only
    // Whether the window's back buffer outlives a swap; found out over the first two frames.
    enum class Probe { None, Marked, Done } probe_ = Probe::None;
    uint32_t corner_ = 0;
    bool keepsBackBuffer_ = false;
};

}  // namespace eng
