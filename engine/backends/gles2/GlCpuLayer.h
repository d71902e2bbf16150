// Light layers the OpenGL ES 2 device draws with our span rasteriser, where the driver itself
// rasterises on the CPU (Mesa's llvmpipe): the draws into a layer land in the rasteriser's layer as
// they come, from the CPU copies of the small textures they use, and the layer's light goes up whole
// before the frame is drawn. That costs a fraction of the driver's fill and no switch of render target.
#pragma once

#include "engine/backends/gles2/GlFrame.h"
#include <vector>

#include "engine/backends/raster/LightLayer.h"

namespace eng {

class GlTexture;

class GlCpuLayer {
public:
    // Whether layers are drawn here from now on.
    void setOn(bool on) { on_ = on; }
    // Opens the layer over `area` at `scale` of a frameWidth x frameHeight output, when on.
    void begin(Rect area, float scale, int frameWidth, int frameHeight) {
        if (on_) layer_.begin(area, scale, frameWidth, frameHeight);
    }
    // Whether a draw with `texture` (nullptr: untextured) goes into the open layer here: it needs the
    // texture's CPU copy.
    bool takes(const GlTexture* texture) const;
    void draw(const GlTexture* texture, const Vertex* vertices, int vertexCount, const int* indices, int indexCount);
    // Closes the layer. When anything was `drawn`, its light goes into `layer` as RGBA rows with the
    // cleared border of a target of targetWidth x targetHeight, to go up before the frame is drawn.
    void end(GlLayer& layer, int targetWidth, int targetHeight, bool drawn);
    // The parts of `lit` that adding the layer back changes (see LightLayer::inked()).
    std::vector<Rect> inked(const std::vector<Rect>& lit) { return layer_.inked(lit); }

private:
    bool on_ = false;
    LightLayer layer_;
};

}  // namespace eng
