// What the OpenGL ES 2 device records of a frame before drawing it: its vertices, its draw calls
// (merged where the state allows), its light layers and where each call lies, and what differs from
// the frame on screen. CPU work only, so it is testable without a context.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/base/Types.h"
#include "engine/platform/GraphicsDevice.h"

namespace eng {

// The rectangle's pixels that lie in `o` too; empty (w or h 0) when none do.
SDL_Rect within(const SDL_Rect& r, const SDL_Rect& o);

// One draw call of the frame: its state, and its range of the 16-bit indices.
struct GlCommand {
    unsigned texture;
    uint64_t serial;  // which texture, even when the driver reuses a deleted name
    Blend blend;
    bool opaque;
    bool plain;                    // textured, every vertex white and opaque: no colour multiply
    size_t layer;                  // 0: the frame; n: the frame's nth light layer
    std::optional<SDL_Rect> clip;  // GL scissor box (origin bottom-left)
    size_t vertexBase;             // first vertex of the command's 16-bit index range
    size_t firstIndex, indexCount;
    bool nearest = false;  // texels fall one to a pixel, on pixel centres: nearest sampling shows the same
    bool clamped = false;  // added light under dimming: the frame is kept at most its vertex colour
    bool onCpu = false;    // drawn into its light layer by the span rasteriser, not by OpenGL
    static bool sameClip(const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h));
    }
    bool sameState(const GlCommand& o) const {
        return serial == o.serial && blend == o.blend && opaque == o.opaque && plain == o.plain &&
               nearest == o.nearest && clamped == o.clamped && layer == o.layer && onCpu == o.onCpu &&
               sameClip(clip, o.clip);
    }
    bool operator==(const GlCommand& o) const {
        return sameState(o) && vertexBase == o.vertexBase && firstIndex == o.firstIndex &&
               indexCount == o.indexCount;
    }
};

// A light layer: output pixels from (x, y) on, drawn at `scale` into width x height pixels of the
// layer target; drawn on the CPU, its light as RGBA rows of uploadWidth x uploadHeight.
struct GlLayer {
    float x, y, scale;
    int width, height;
    std::vector<uint8_t> texels;
    int uploadWidth = 0, uploadHeight = 0;
    bool operator==(const GlLayer&) const = default;
};

// One draw call as recorded: what it looks like, where it lies, and its vertices and indices, so
// that two frames can be compared call by call.
struct GlItem {
    GlCommand state;                                          // texture, blend, opacity, clip (its ranges unused)
    size_t firstVertex, vertexCount, firstIndex, indexCount;  // into the frame's vertices and callIndices
    SDL_Rect bounds;                                          // output pixels it may touch, top-left origin
};

// What one recorded frame holds.
struct GlFrame {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // per command, from its vertex base
    std::vector<int> callIndices;   // per item, as the caller gave them
    std::vector<GlCommand> commands;
    std::vector<SDL_Rect> commandBounds;
    std::vector<GlItem> items;
    std::vector<GlLayer> layers;
    Color4B clear{0, 0, 0, 255};
    bool covered = false;  // an opaque quad hides the whole output: no clear needed
    int width = 0, height = 0;
    void reset();  // drops what is drawn, keeps the size and clear colour
    // What is drawn so far, its colours times keep / 255: as if black at 255 - keep covered it.
    void darken(uint8_t keep);
    bool sameItem(size_t i, const GlFrame& o, size_t j) const;
    // Records one draw. `texels`: its texture's size on the device (empty for none); `untextured`: the
    // texture name untextured draws sample; `minBlend`: whether the context keeps the lower of two
    // colours, so that light added before a dimming can be clamped at the dimmed white.
    void record(GlCommand next, Size texels, const Vertex* vertices, int vertexCount, const int* indices,
                int indexCount, unsigned untextured, bool minBlend);
    // The parts of the output that differ from `shown`, the frame on screen (empty: none; one rect over
    // the whole output: all of it; `shownValid` false: all of it). `layerSerials`: the serial of each
    // light layer's target, as its draws into the frame name it; `keepsBackBuffer`: the window's back
    // buffer outlives a swap, so regions cost no copy of the whole frame afterwards.
    std::vector<SDL_Rect> damage(const GlFrame& shown, bool shownValid, std::span<const uint64_t> layerSerials,
                                 bool keepsBackBuffer) const;

    std::vector<Vertex> placed;  // room for a draw's vertices moved onto whole pixels
};

}  // namespace eng
