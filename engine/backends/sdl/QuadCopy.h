// Recognises a quad of the batch (two triangles a-b-c, a-c-d, as the renderer emits them) that is a
// rectangle showing an axis-aligned part of its texture in one colour, or an unturned rectangle of
// one colour: SDL's software renderer draws those robustly as a rotated copy or a filled rectangle,
// which its triangle rasteriser does not do for large pictures and full-frame fills.
#pragma once

#include "engine/platform/GraphicsDevice.h"

namespace eng {

struct RectCopy {
    float centerX, centerY, width, height;  // frame pixels, before rotation
    double angle;                           // degrees, clockwise on screen
    bool flipVertical;
    float u0, v0, u1, v1;  // the texture rectangle, 0..1
    uint8_t r, g, b, a;
};

// `indices` points at the six indices of the two triangles.
bool quadAsRectCopy(const Vertex* vertices, const int* indices, RectCopy& out);

// An unturned rectangle of one colour (an untextured fill): its corners from (x0, y0) to (x1, y1).
struct RectFill {
    float x0, y0, x1, y1;
    uint8_t r, g, b, a;
};
bool quadAsRectFill(const Vertex* vertices, const int* indices, RectFill& out);

}  // namespace eng
