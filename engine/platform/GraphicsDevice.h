// What the core asks of a graphics backend: textures from files and pixels, batched triangles, clips.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace eng {

class Texture;

// One vertex in frame pixels (origin top-left), with colour and texture coordinates 0..1.
struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

// How drawn pixels combine with the frame: normal transparency, or light added (glows, fire).
enum class Blend { Alpha, Additive };

// An RGBA8 image in memory, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;
    // Decodes an image file (full path); nullptr with `why` when it is missing, damaged or too large.
    virtual std::shared_ptr<Texture> loadTexture(const std::string& path, const std::string& name,
                                                 std::string& why) = 0;
    virtual std::shared_ptr<Texture> createTexture(const Image& image) = 0;
    // Whether pictures asked for are still on their way (decoded in the background or between frames):
    // a frame that drew one now would wait for it. A device that decodes when it draws says false.
    virtual bool decoding() const { return false; }
    virtual void clear(Color4B color) = 0;
    // Triangles with `texture` (nullptr: untextured), in one call.
    virtual void drawGeometry(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                              int indexCount) = 0;
    // Clip rectangle in frame pixels (origin top-left); nullopt: no clipping.
    virtual void setClip(std::optional<Rect> pixels) = 0;
    // Blending of what is drawn from now on.
    virtual void setBlend(Blend blend) = 0;
    virtual void present() = 0;
    // Whether a fully transparent texel costs as much fill as any other (a GPU's rasteriser does not
    // skip them): then a quad of a whole texture is drawn as the texture's shape where the fill that
    // saves outweighs its extra triangles, not as its whole box.
    virtual bool fillsClearTexels() const { return false; }

    // A layer of added light: the additive draws from beginLightLayer() to endLightLayer() land in an
    // offscreen layer over `area` (whole frame pixels, inside the frame) at `scale` of the frame's
    // resolution, which is then added to the frame in one filtered draw. Light adds up in any order, so
    // the result is the direct drawing's, softened by the lower resolution; the fill is scale squared.
    // False: the device has no layers, and the draws go to the frame as usual. `lit`: the parts of the
    // layer that may hold light (frame pixels, inside `area`, not overlapping); only they are added.
    virtual bool beginLightLayer(Rect area, float scale) {
        (void)area, (void)scale;
        return false;
    }
    virtual void endLightLayer(const std::vector<Rect>& lit) { (void)lit; }
};

}  // namespace eng
