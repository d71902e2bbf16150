// The device's shader programs (GLSL ES 1.00): one vertex shader mapping output pixels to clip space
// by a uniform, and three fragment shaders: tinted (texture times vertex colour), plain (the texture
// alone, for batches whose every vertex is white and opaque) and fill (the vertex colour alone).
#pragma once

#include <array>
#include <string>

namespace eng {

struct GlApi;

// The vertex attributes' locations, bound before linking.
constexpr unsigned kPosition = 0, kColor = 1, kUv = 2;

struct GlProgram {
    unsigned id = 0;
    int frame = -1;                                 // uniform: pixels to clip space
    unsigned vertexShader = 0, fragmentShader = 0;  // until it is known to link
};

class GlPrograms {
public:
    // Compiles and links the three; false, with `error`, when one does not link.
    bool create(const GlApi& gl, std::string& error);
    void destroy(const GlApi& gl);
    // Every program's mapping of output pixels to clip space (x and y scale, then offset).
    void project(const GlApi& gl, const std::array<float, 4>& frame) const;
    unsigned tinted() const { return tinted_.id; }
    unsigned plain() const { return plain_.id; }
    unsigned fill() const { return fill_.id; }

private:
    GlProgram tinted_, plain_, fill_;
};

}  // namespace eng
