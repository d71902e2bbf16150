// A decoded image living on the graphics device. Created by the device, shared by sprites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace eng {

// A triangle costs a rasteriser that fills clear texels about as much as this many pixels of fill: its
// set-up, and the blocks along its edges shaded for a few covered pixels (measured on a software
// OpenGL ES 2).
inline constexpr float kTriangleFill = 160;

class Texture {
public:
    virtual ~Texture() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    // The file name the game gave ("" for textures made from pixels, such as text).
    const std::string& name() const { return name_; }
    // Where the texture holds anything to see: the box around its pixels that are not fully
    // transparent, widened by one pixel (within the texture) so filtering at its edge is unchanged; in
    // texture pixels, top-left origin. Empty when every pixel is transparent. A quad draws only this part.
    const Rect& visibleBounds() const { return visible_; }
    // Every pixel fully opaque: drawn at full opacity, it covers what lies beneath.
    bool opaque() const { return opaque_; }
    // Where a texture with transparent parts inside its visible bounds holds anything to see, as
    // triangles around every inked pixel and the pixels its filtering reaches, within the bounds: the
    // bounds with their corners cut along the diagonals (a star, a disc), or, where it costs less, a
    // fan of wedges around the middle (rays, a halo with spikes). Points in texture pixels, top-left
    // origin; empty when nothing is cut. Whether it is worth its extra triangles depends on the size
    // it is drawn at.
    struct Shape {
        std::vector<Vec2> points;
        std::vector<int> triangles;  // three points each
        float area = 0;              // texture pixels
    };
    const Shape& shape() const { return shape_; }
    // What the shape is measured from, as one number: the size, the reach, the visible bounds and which
    // cells hold ink. Equal keys give equal shapes, so a shape measured before (by the asset build, into
    // the picture's side file; see ShapeBook) stands for one measured now. 0 while nothing is measured.
    uint64_t shapeKey() const { return shapeKey_; }
    // Raised whenever the way shapes are measured changes: side files of an older one no longer match.
    static constexpr uint32_t kShapeRevision = 1;

protected:
    Texture(int width, int height, std::string name)
        : width_(width), height_(height), name_(std::move(name)), visible_(0, 0, float(width), float(height)) {}
    // Takes the visible bounds, opacity and shape from the alpha bytes: `alpha` points at the first
    // pixel's, `pixelStride` and `rowStride` in bytes. `reach`: how many pixels around an inked one
    // the device's filtering may colour (more than one for a copy kept at lower resolution). Devices
    // call it once the pixels are known. The shape comes from the shape book where it was measured
    // before.
    void measureAlpha(const uint8_t* alpha, int pixelStride, int rowStride, int reach = 1);
    // For pixels without alpha: opaque and visible throughout, known without a scan.
    void markOpaque();

private:
    int width_, height_;
    std::string name_;
    Rect visible_;
    bool opaque_ = false;
    Shape shape_;
    uint64_t shapeKey_ = 0;
    struct Diagonals {
        float sumLow = 1e30f, sumHigh = -1e30f, diffLow = 1e30f, diffHigh = -1e30f;
    };
    // Which cells of a few pixels square hold ink, row by row.
    struct InkedCells {
        int columns = 0, rows = 0;
        std::vector<uint8_t> inked;
    };
    uint64_t keyOf(const Diagonals& inked, const InkedCells& cells, int reach) const;
    Shape measureShape(const Diagonals& inked, const InkedCells& cells, int reach) const;
};

}  // namespace eng
