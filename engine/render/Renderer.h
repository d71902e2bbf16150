// The one drawing path: every quad and triangle goes through here, is transformed on the CPU with the
// full affine transform and batched by texture; a batch is handed to the graphics device in one call.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/Types.h"
#include "engine/platform/GraphicsDevice.h"

namespace eng {

class Texture;

class Renderer {
public:
    explicit Renderer(GraphicsDevice& device);

    // Where frame pixels land on the device: the identity (the default), or the frame fitted into a
    // window's drawable area, so a window draws at its own size rather than scaling a full frame.
    void setOutput(const Affine& frameToOutput) { output_ = frameToOutput; }

    // Starts a frame: clears to `clear`, sets the design-to-pixel transform of the view. `frameSize`
    // (frame pixels; empty: unknown) bounds the layers and clips every draw, so that nothing spills
    // over the bars beside a frame fitted into a wider or taller output.
    void beginFrame(Color4B clear, const Affine& designToPixels, Size frameSize = {});
    // Flushes what is pending.
    void endFrame();

    // A textured quad: `rect` of `texture` (texture space, top-left origin, in pixels) drawn over the
    // node-space rectangle (0, 0, rect.width, rect.height) under `world`, tinted by `color`. Only the
    // texture's visible bounds are drawn, or, for a whole texture on a device that fills clear texels,
    // its shape.
    void drawQuad(const Texture* texture, Rect rect, const Affine& world, Color4B color);
    // An untextured quad over the node-space rectangle `area`.
    void drawSolid(Rect area, const Affine& world, Color4B color);
    // Untextured triangles (node-space points, three per triangle), e.g. outline strips.
    void drawTriangles(const std::vector<Vec2>& points, const Affine& world, Color4B color);

    // Blending of the quads drawn from now on; a change starts a new batch. Each frame starts with Alpha.
    void setBlend(Blend blend);

    // Additive draws spread wide (glows, fire) from here to endLightLayer() go into a layer at a third of
    // the frame's resolution, added to the frame at once, when that costs less fill: `bounds` (node
    // space, under `world`) holds all that will be drawn, `fill` is the node-space area of the draws.
    // Not nested, not under a clip. False: drawn straight into the frame; endLightLayer() is then not
    // called.
    bool beginLightLayer(Rect bounds, const Affine& world, float fill);
    void endLightLayer();

    // Clipping to a world-space rectangle; nested clips intersect, and with the frame.
    void pushClip(Rect worldRect);
    void popClip();

    // Quads and draw calls of the last frame (benchmarks, tests).
    size_t quadCount() const { return quads_; }
    size_t drawCalls() const { return calls_; }

private:
    void flush();
    // The device's clip: the innermost clip within the frame, or the frame alone.
    void applyClip();
    void setTexture(const Texture* texture);
    // Whether a whole texture drawn under `world` costs the device less as its shape than as its box,
    // and drawing it so.
    bool worthShape(const Texture& texture, const Affine& world) const;
    void drawShape(const Texture& texture, const Affine& world, Color4B color);

    GraphicsDevice& device_;
    Affine output_;
    Affine designToPixels_;
    const Texture* batchTexture_ = nullptr;
    Blend blend_ = Blend::Alpha;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Rect> clips_;
    std::optional<Rect> outputArea_;  // the frame in output pixels, when known
    // The open light layer: its box in output pixels and which of its tiles the draws touched.
    bool inLayer_ = false;
    Rect layerArea_;
    int layerColumns_ = 0, layerRows_ = 0;
    std::vector<uint8_t> litTiles_;
    std::vector<Rect> litRects_;
    void markLit(size_t firstVertex);
    size_t quads_ = 0, calls_ = 0;
};

}  // namespace eng
