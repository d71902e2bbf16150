// Span filling: each polygon is walked row by row between its left and right edges; the row's pixels
// are then filled by one of a few tight loops (constant fill, texel copy, bilinear samples).
#include "engine/backends/raster/SpanRasterizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace eng {

namespace {

inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Each 8-bit lane of `lanes` (0x00LL00LL, lanes multiplied by at most 255) divided by 255, rounded.
inline uint32_t lanesDiv255(uint32_t lanes) {
    lanes += 0x00800080u;
    return ((lanes + ((lanes >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

// `d` scaled by k / 255 in all four channels.
inline uint32_t scale255(uint32_t d, uint32_t k) {
    return lanesDiv255((d & 0x00ff00ffu) * k) | (lanesDiv255(((d >> 8) & 0x00ff00ffu) * k) << 8);
}

// A premultiplied colour as per-channel multipliers of a texel (0..255 each).
struct Tint {
    uint32_t a = 255, r = 255, g = 255, b = 255;
    bool white() const { return (a & r & g & b) == 255; }
};

Tint tintOf(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {a, div255(r * a), div255(g * a), div255(b * a)}; }

inline uint32_t modulate(uint32_t p, const Tint& t) {
    return div255((p >> 24) * t.a) << 24 | div255(((p >> 16) & 0xff) * t.r) << 16 |
           div255(((p >> 8) & 0xff) * t.g) << 8 | div255((p & 0xff) * t.b);
}

// Premultiplied source over the frame.
inline uint32_t over(uint32_t d, uint32_t s) { return s + scale255(d, 255 - (s >> 24)); }

// Light added to the frame, each colour channel saturating; the frame keeps its alpha.
inline uint32_t add(uint32_t d, uint32_t s) {
    uint32_t r = std::min(255u, ((d >> 16) & 0xff) + ((s >> 16) & 0xff));
    uint32_t g = std::min(255u, ((d >> 8) & 0xff) + ((s >> 8) & 0xff));
    uint32_t b = std::min(255u, (d & 0xff) + (s & 0xff));
    return (d & 0xff000000u) | r << 16 | g << 8 | b;
}

template <bool Additive>
inline uint32_t combine(uint32_t d, uint32_t s) {
    return Additive ? add(d, s) : over(d, s);
}

// ---- row loops (kept simple so the compiler can vectorise them) ----

template <bool Additive>
void fillRow(uint32_t* dst, int n, uint32_t s) {
    for (int i = 0; i < n; ++i) dst[i] = combine<Additive>(dst[i], s);
}

// A pixel's four channels as 16-bit lanes (blue, green, red, alpha: the bytes of 0xAARRGGBB on the
// little-endian machines we run on), so one vector operation does all four.
typedef uint16_t Lanes __attribute__((vector_size(8)));
typedef int16_t SignedLanes __attribute__((vector_size(8)));
typedef uint8_t Bytes __attribute__((vector_size(4)));

inline Lanes widen(uint32_t p) {
    Bytes b;
    std::memcpy(&b, &p, 4);
    return __builtin_convertvector(b, Lanes);
}

inline uint32_t narrow(Lanes v) {
    Bytes b = __builtin_convertvector(v, Bytes);
    uint32_t p;
    std::memcpy(&p, &b, 4);
    return p;
}

// Each 16-bit lane (a channel times at most 255) divided by 255, rounded: for one pixel's lanes or a
// pair's.
template <typename V>
inline V lanesDiv255(V x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline Lanes tintLanes(const Tint& tint) {
    return Lanes{static_cast<uint16_t>(tint.b), static_cast<uint16_t>(tint.g), static_cast<uint16_t>(tint.r),
                 static_cast<uint16_t>(tint.a)};
}

// Linear mix of two pixels, f in 0..256, rounded (as the OpenGL devices filter: truncating would
// darken light that many draws add up).
inline Lanes lerp(Lanes a, Lanes b, uint16_t f) { return (a * static_cast<uint16_t>(256 - f) + b * f + 128) >> 8; }

// The bilinear sample at fixed-point texel coordinates (16 fraction bits, texel centres at whole
// numbers), clamped to the texture's edge, tinted.
inline Lanes sample(const TexelSource& tex, int64_t s, int64_t t, Lanes tint, bool white) {
    const int64_t sx = s >> 16, ty = t >> 16;
    const uint16_t fx = static_cast<uint16_t>((s >> 8) & 0xff), fy = static_cast<uint16_t>((t >> 8) & 0xff);
    const int64_t maxX = tex.width - 1, maxY = tex.height - 1;
    const int64_t x0 = std::clamp<int64_t>(sx, 0, maxX), x1 = std::clamp<int64_t>(sx + 1, 0, maxX);
    const int64_t y0 = std::clamp<int64_t>(ty, 0, maxY), y1 = std::clamp<int64_t>(ty + 1, 0, maxY);
    const uint32_t* r0 = tex.pixels + y0 * tex.width;
    const uint32_t* r1 = tex.pixels + y1 * tex.width;
    Lanes p = lerp(lerp(widen(r0[x0]), widen(r0[x1]), fx), lerp(widen(r1[x0]), widen(r1[x1]), fx), fy);
    return white ? p : lanesDiv255(p * tint);
}

template <bool Additive>
inline uint32_t combineLanes(uint32_t dst, Lanes s) {
    const Lanes d = widen(dst);
    if (Additive) {
        // Sums stay below 511, so signed lanes can take the minimum (a signed minimum is what SSE2 has).
        const Lanes colour = s & Lanes{0xffff, 0xffff, 0xffff, 0};
        const SignedLanes sum = reinterpret_cast<SignedLanes>(d + colour);
        return narrow(reinterpret_cast<Lanes>(sum < 255 ? sum : 255));
    }
    const Lanes alpha = __builtin_shufflevector(s, s, 3, 3, 3, 3);
    return narrow(s + lanesDiv255(d * (255 - alpha)));
}

// The bilinear sample at a point whose four texels all lie inside the texture: each texture row's
// pair of texels is read in one load, mixed down the rows and then across, on eight lanes at once.
typedef uint16_t PairLanes __attribute__((vector_size(16)));
typedef uint8_t PairBytes __attribute__((vector_size(8)));

// One pixel's lanes, for both pixels of a pair.
inline PairLanes twice(Lanes v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3); }

inline Lanes sampleInside(const TexelSource& tex, int64_t s, int64_t t) {
    const uint32_t* r0 = tex.pixels + (t >> 16) * tex.width + (s >> 16);
    const uint16_t fx = static_cast<uint16_t>((s >> 8) & 0xff), fy = static_cast<uint16_t>((t >> 8) & 0xff);
    PairBytes top, bottom;
    std::memcpy(&top, r0, 8);
    std::memcpy(&bottom, r0 + tex.width, 8);
    const PairLanes mixed = (__builtin_convertvector(top, PairLanes) * static_cast<uint16_t>(256 - fy) +
                             __builtin_convertvector(bottom, PairLanes) * fy + 128) >>
                            8;
    const uint16_t g = static_cast<uint16_t>(256 - fx);
    const PairLanes weighted = mixed * PairLanes{g, g, g, g, fx, fx, fx, fx};
    return (__builtin_shufflevector(weighted, weighted, 0, 1, 2, 3) +
            __builtin_shufflevector(weighted, weighted, 4, 5, 6, 7) + 128) >>
           8;
}

// The steps i in [0, n) for which v0 + i * dv lies in [lo, hi]: [first, last), empty when first >= last.
void stepsWithin(int64_t v0, int64_t dv, int64_t lo, int64_t hi, int n, int& first, int& last) {
    if (dv == 0) {
        first = 0, last = v0 >= lo && v0 <= hi ? n : 0;
        return;
    }
    // Floor and ceiling of a / b for b > 0.
    const auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const auto ceilDiv = [&](int64_t a, int64_t b) { return -floorDiv(-a, b); };
    int64_t from, to;  // inclusive
    if (dv > 0) from = ceilDiv(lo - v0, dv), to = floorDiv(hi - v0, dv);
    else from = ceilDiv(v0 - hi, -dv), to = floorDiv(v0 - lo, -dv);
    first = static_cast<int>(std::clamp<int64_t>(from, 0, n));
    last = static_cast<int>(std::clamp<int64_t>(to + 1, 0, n));
}

// Two neighbouring pixels combined with the frame at once (eight lanes).
typedef int16_t SignedPairLanes __attribute__((vector_size(16)));

template <bool Additive>
inline void combinePair(uint32_t* dst, PairLanes s) {
    PairBytes bytes;
    std::memcpy(&bytes, dst, 8);
    const PairLanes d = __builtin_convertvector(bytes, PairLanes);
    PairLanes out;
    if (Additive) {
        const PairLanes colour = s & PairLanes{0xffff, 0xffff, 0xffff, 0, 0xffff, 0xffff, 0xffff, 0};
        const SignedPairLanes sum = reinterpret_cast<SignedPairLanes>(d + colour);
        out = reinterpret_cast<PairLanes>(sum < 255 ? sum : 255);
    } else {
        out = s + lanesDiv255(d * (255 - __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7)));
    }
    bytes = __builtin_convertvector(out, PairBytes);
    std::memcpy(dst, &bytes, 8);
}

inline PairLanes loadPair(const uint32_t* p) {
    PairBytes bytes;
    std::memcpy(&bytes, p, 8);
    return __builtin_convertvector(bytes, PairLanes);
}

// Two neighbouring bilinear samples whose texels all lie inside the texture, as sampleInside makes
// each: both pixels' left texels mixed down the rows in one operation, their right texels in another,
// then the two mixed across. `fx` and `fy` hold each pixel's fractions in its four lanes.
inline PairLanes sampleInsidePair(const TexelSource& tex, int64_t s, int64_t t, int64_t ds, int64_t dt, PairLanes fx,
                                  PairLanes fy) {
    const uint32_t* a = tex.pixels + (t >> 16) * tex.width + (s >> 16);
    const uint32_t* b = tex.pixels + ((t + dt) >> 16) * tex.width + ((s + ds) >> 16);
    const PairLanes topA = loadPair(a), topB = loadPair(b), bottomA = loadPair(a + tex.width),
                    bottomB = loadPair(b + tex.width);
    const PairLanes left = (__builtin_shufflevector(topA, topB, 0, 1, 2, 3, 8, 9, 10, 11) * (256 - fy) +
                            __builtin_shufflevector(bottomA, bottomB, 0, 1, 2, 3, 8, 9, 10, 11) * fy + 128) >>
                           8;
    const PairLanes right = (__builtin_shufflevector(topA, topB, 4, 5, 6, 7, 12, 13, 14, 15) * (256 - fy) +
                             __builtin_shufflevector(bottomA, bottomB, 4, 5, 6, 7, 12, 13, 14, 15) * fy + 128) >>
                            8;
    return (left * (256 - fx) + right * fx + 128) >> 8;
}

// The low 16 bits of a pixel pair's coordinates, lanes 0-3 the first pixel's, 4-7 the second's: their
// top byte is the fraction the samples weigh by, and they advance without carrying into the texel.
inline PairLanes fractionLanes(int64_t v, int64_t dv) {
    const uint16_t a = static_cast<uint16_t>(v), b = static_cast<uint16_t>(v + dv);
    return PairLanes{a, a, a, a, b, b, b, b};
}

template <bool Additive>
void bilinearRow(uint32_t* dst, int n, int64_t s, int64_t t, int64_t ds, int64_t dt, const TexelSource& tex,
                 const Tint& tint) {
    const bool white = tint.white();
    const Lanes lanes = tintLanes(tint);
    // The steps whose four texels lie inside the texture take the quick sample; the few at the edge
    // the clamped one.
    int first = 0, last = 0;
    if (tex.width >= 2 && tex.height >= 2) {
        int sFirst, sLast, tFirst, tLast;
        stepsWithin(s, ds, 0, (int64_t(tex.width - 1) << 16) - 1, n, sFirst, sLast);
        stepsWithin(t, dt, 0, (int64_t(tex.height - 1) << 16) - 1, n, tFirst, tLast);
        first = std::max(sFirst, tFirst), last = std::min(sLast, tLast);
        if (first >= last) first = last = 0;
    }
    int i = 0;
    for (; i < first; ++i, s += ds, t += dt) dst[i] = combineLanes<Additive>(dst[i], sample(tex, s, t, lanes, white));
    const PairLanes pairTint = twice(lanes);
    PairLanes sLow = fractionLanes(s, ds), tLow = fractionLanes(t, dt);
    const PairLanes sStep = fractionLanes(2 * ds, 0), tStep = fractionLanes(2 * dt, 0);
    const bool store = white && !Additive && tex.opaque;  // samples inside an opaque texture cover the frame
    for (; i + 1 < last; i += 2, s += 2 * ds, t += 2 * dt, sLow += sStep, tLow += tStep) {
        PairLanes p = sampleInsidePair(tex, s, t, ds, dt, sLow >> 8, tLow >> 8);
        if (store) {
            const PairBytes bytes = __builtin_convertvector(p, PairBytes);
            std::memcpy(dst + i, &bytes, 8);
            continue;
        }
        if (!white) p = lanesDiv255(p * pairTint);
        combinePair<Additive>(dst + i, p);
    }
    for (; i < last; ++i, s += ds, t += dt)
        dst[i] = combineLanes<Additive>(dst[i],
                                        white ? sampleInside(tex, s, t) : lanesDiv255(sampleInside(tex, s, t) * lanes));
    for (; i < n; ++i, s += ds, t += dt) dst[i] = combineLanes<Additive>(dst[i], sample(tex, s, t, lanes, white));
}

// Texels combined with the frame one for one, tinted; pixels go in pairs.
template <bool Additive>
void copyRow(uint32_t* dst, const uint32_t* src, int n, const Tint& tint) {
    const bool white = tint.white();
    const PairLanes k = twice(tintLanes(tint));
    int i = 0;
    if (white)
        for (; i + 2 <= n; i += 2) combinePair<Additive>(dst + i, loadPair(src + i));
    else
        for (; i + 2 <= n; i += 2) combinePair<Additive>(dst + i, lanesDiv255(loadPair(src + i) * k));
    if (i < n) dst[i] = combine<Additive>(dst[i], white ? src[i] : modulate(src[i], tint));
}

// An opaque picture's texels, tinted, over a frame of one colour: the frame's share `kept` is the
// same for every pixel.
void copyOverUniformRow(uint32_t* dst, const uint32_t* src, int n, const Tint& tint, uint32_t kept) {
    const PairLanes k = twice(tintLanes(tint)), keptPair = twice(widen(kept));
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const PairLanes p = lanesDiv255(loadPair(src + i) * k) + keptPair;
        const PairBytes bytes = __builtin_convertvector(p, PairBytes);
        std::memcpy(dst + i, &bytes, 8);
    }
    if (i < n) dst[i] = modulate(src[i], tint) + kept;
}

// A row of an unturned, scaled picture: `texels` holds the texture row already mixed vertically and
// tinted, one lane set per column, padded with the edge columns (index = column + 1). Pixels go in
// pairs.
template <bool Additive>
void scaledRow(uint32_t* dst, int n, int64_t s, int64_t ds, const Lanes* texels, int width) {
    const auto column = [width](int64_t at) { return std::clamp<int64_t>(at >> 16, -1, width - 1) + 1; };
    int i = 0;
    for (; i + 1 < n; i += 2, s += 2 * ds) {
        const int64_t s1 = s + ds;
        const int64_t c0 = column(s), c1 = column(s1);
        const uint16_t f0 = static_cast<uint16_t>((s >> 8) & 0xff), f1 = static_cast<uint16_t>((s1 >> 8) & 0xff);
        const uint16_t g0 = static_cast<uint16_t>(256 - f0), g1 = static_cast<uint16_t>(256 - f1);
        const PairLanes left = __builtin_shufflevector(texels[c0], texels[c1], 0, 1, 2, 3, 4, 5, 6, 7);
        const PairLanes right = __builtin_shufflevector(texels[c0 + 1], texels[c1 + 1], 0, 1, 2, 3, 4, 5, 6, 7);
        combinePair<Additive>(dst + i, (left * PairLanes{g0, g0, g0, g0, g1, g1, g1, g1} +
                                        right * PairLanes{f0, f0, f0, f0, f1, f1, f1, f1} + 128) >>
                                           8);
    }
    if (i < n) {
        const int64_t c = column(s);
        dst[i] = combineLanes<Additive>(dst[i], lerp(texels[c], texels[c + 1], static_cast<uint16_t>((s >> 8) & 0xff)));
    }
}

// Texel coordinates (texel centres at whole numbers) in 16.16 fixed point.
int64_t fixed(double texels) { return static_cast<int64_t>(std::llround(std::clamp(texels, -1e7, 1e7) * 65536)); }

// ---- polygon walking ----

struct Point {
    double x, y;
};

// A value that varies affinely over the frame: at(x, y) = base + dx * x + dy * y.
struct Plane {
    double base = 0, dx = 0, dy = 0;
    double at(double x, double y) const { return base + dx * x + dy * y; }
};

// The plane through the values f0, f1, f2 at the corners p0, p1, p2 (not collinear).
Plane planeThrough(const Point* p, double f0, double f1, double f2) {
    const double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y, bx = p[2].x - p[0].x, by = p[2].y - p[0].y;
    const double det = ax * by - bx * ay;
    Plane plane;
    plane.dx = ((f1 - f0) * by - (f2 - f0) * ay) / det;
    plane.dy = ((f2 - f0) * ax - (f1 - f0) * bx) / det;
    plane.base = f0 - plane.dx * p[0].x - plane.dy * p[0].y;
    return plane;
}

// ceil(v) as an int, saturating far beyond any frame.
int ceilToInt(double v) {
    if (!(v > -1e9)) return INT_MIN / 2;
    if (v > 1e9) return INT_MAX / 2;
    return static_cast<int>(std::ceil(v));
}

struct Edge {
    double topX, topY, slope;
    bool left;
};

// Calls row(y, x0, x1) for each row of pixels whose centres lie inside the convex polygon `p`.
template <class Row>
void walkPolygon(const Point* p, int n, const PixelBox& clip, Row row) {
    double area2 = 0, ymin = p[0].y, ymax = p[0].y;
    for (int k = 0; k < n; ++k) {
        const Point &a = p[k], &b = p[(k + 1) % n];
        area2 += a.x * b.y - b.x * a.y;
        ymin = std::min(ymin, a.y), ymax = std::max(ymax, a.y);
    }
    if (!(std::fabs(area2) > 1e-9) || !std::isfinite(area2)) return;
    Edge edges[4];
    int count = 0;
    for (int k = 0; k < n; ++k) {
        const Point &a = p[k], &b = p[(k + 1) % n];
        if (a.y == b.y) continue;
        // Edges are taken from their top end so that two polygons sharing one compute it identically.
        const bool down = b.y > a.y;
        const Point& top = down ? a : b;
        const Point& bottom = down ? b : a;
        // With a positive area (clockwise on screen), the polygon lies left of the edges that go down.
        edges[count++] = {top.x, top.y, (bottom.x - top.x) / (bottom.y - top.y), down != (area2 > 0)};
    }
    const int y0 = std::max(clip.y0, ceilToInt(ymin - 0.5)), y1 = std::min(clip.y1, ceilToInt(ymax - 0.5));
    for (int y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        double xl = -1e18, xr = 1e18;
        for (int k = 0; k < count; ++k) {
            const double x = edges[k].topX + (yc - edges[k].topY) * edges[k].slope;
            if (edges[k].left) xl = std::max(xl, x);
            else xr = std::min(xr, x);
        }
        const int x0 = std::max(clip.x0, ceilToInt(xl - 0.5)), x1 = std::min(clip.x1, ceilToInt(xr - 0.5));
        if (x0 < x1) row(y, x0, x1);
    }
}

struct Drawing {
    const PixelBuffer& frame;
    const PixelBox& clip;
    const TexelSource* texture;
    bool additive;
    FillCounts& counts;
    // Writes the frame's pending colour into a row span before a path that reads the frame draws it.
    void settleRow(int y, int x0, int x1) const {
        if (frame.under)
            std::fill(frame.pixels + static_cast<size_t>(y) * frame.width + x0,
                      frame.pixels + static_cast<size_t>(y) * frame.width + x1, *frame.under);
    }
};

uint32_t* rowAt(const PixelBuffer& frame, int y) { return frame.pixels + static_cast<size_t>(y) * frame.width; }

void drawUntextured(const Drawing& d, const Point* p, int n, const Vertex& colour) {
    const uint32_t s = premultiply(colour.r, colour.g, colour.b, colour.a);
    if (colour.a == 0) return;
    const bool store = !d.additive && colour.a == 255;
    walkPolygon(p, n, d.clip, [&](int y, int x0, int x1) {
        d.settleRow(y, x0, x1);
        uint32_t* dst = rowAt(d.frame, y) + x0;
        if (store) {
            std::fill(dst, dst + (x1 - x0), s);
            d.counts.copied += static_cast<uint64_t>(x1 - x0);
            return;
        }
        if (d.additive) fillRow<true>(dst, x1 - x0, s);
        else fillRow<false>(dst, x1 - x0, s);
        d.counts.blended += static_cast<uint64_t>(x1 - x0);
    });
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-5; }

void drawTextured(const Drawing& d, const Point* p, int n, const Vertex* const* v) {
    const TexelSource& tex = *d.texture;
    const Tint tint = tintOf(v[0]->r, v[0]->g, v[0]->b, v[0]->a);
    if (tint.a == 0) return;
    const Plane s = planeThrough(p, v[0]->u * tex.width, v[1]->u * tex.width, v[2]->u * tex.width);
    const Plane t = planeThrough(p, v[0]->v * tex.height, v[1]->v * tex.height, v[2]->v * tex.height);
    const bool unitScale = near(s.dx, 1) && near(s.dy, 0) && near(t.dx, 0) && near(t.dy, 1);
    if (unitScale) {
        // Texel for texel: the texel under each pixel's centre, one whole-pixel offset per row.
        const bool store = !d.additive && tex.opaque && tint.white();
        // Over a frame of one colour, an opaque picture's pixels are its tinted texels plus that colour's
        // constant share.
        const bool overUniform = d.frame.under && !store && !d.additive && tex.opaque;
        const uint32_t kept = overUniform ? scale255(*d.frame.under, 255 - tint.a) : 0;
        walkPolygon(p, n, d.clip, [&](int y, int x0, int x1) {
            const int row = std::clamp(static_cast<int>(std::floor(t.at(x0 + 0.5, y + 0.5))), 0, tex.height - 1);
            const int col = static_cast<int>(std::floor(s.at(x0 + 0.5, y + 0.5)));
            const uint32_t* src = tex.pixels + static_cast<size_t>(row) * tex.width;
            uint32_t* dst = rowAt(d.frame, y);
            const int count = x1 - x0;
            if (!store && !overUniform) d.settleRow(y, x0, x1);
            // Pixels whose texel lies beyond the texture's edge (rounding) take the edge texel.
            for (int x = x0; x < x1; ++x) {
                const int c = col + (x - x0);
                if (c >= 0 && c < tex.width) {
                    const int run = std::min(x1 - x, tex.width - c);
                    if (store) std::memcpy(dst + x, src + c, static_cast<size_t>(run) * 4);
                    else if (overUniform) copyOverUniformRow(dst + x, src + c, run, tint, kept);
                    else if (d.additive) copyRow<true>(dst + x, src + c, run, tint);
                    else copyRow<false>(dst + x, src + c, run, tint);
                    x += run - 1;
                    continue;
                }
                uint32_t texel = src[c < 0 ? 0 : tex.width - 1];
                if (!tint.white()) texel = modulate(texel, tint);
                if (overUniform) dst[x] = texel + kept;
                else dst[x] = d.additive ? add(dst[x], texel) : over(dst[x], texel);
            }
            (store ? d.counts.copied : d.counts.blended) += static_cast<uint64_t>(count);
        });
        return;
    }
    const int64_t ds = fixed(s.dx), dt = fixed(t.dx);
    if (std::fabs(s.dy) < 1e-6 && std::fabs(t.dx) < 1e-6) {
        // Unturned: each row reads one mix of two texture rows, made once for the row.
        static thread_local std::vector<Lanes> texels;
        texels.resize(static_cast<size_t>(tex.width) + 2);
        const Lanes lanes = tintLanes(tint);
        const bool white = tint.white();
        walkPolygon(p, n, d.clip, [&](int y, int x0, int x1) {
            d.settleRow(y, x0, x1);
            int64_t s0 = fixed(s.at(x0 + 0.5, y + 0.5) - 0.5);
            const int64_t t0 = fixed(t.at(x0 + 0.5, y + 0.5) - 0.5);
            const int64_t ty = t0 >> 16;
            const int64_t row0 = std::clamp<int64_t>(ty, 0, tex.height - 1),
                          row1 = std::clamp<int64_t>(ty + 1, 0, tex.height - 1);
            if (tex.ink) {
                // Only the pixels whose texels reach a visible column of the two rows are drawn: the
                // rest would add nothing.
                const int lo = std::min(tex.ink[row0].first, tex.ink[row1].first);
                const int hi = std::max(tex.ink[row0].last, tex.ink[row1].last);
                if (lo > hi) return;
                constexpr int64_t kFar = int64_t(1) << 60;  // beyond the edge every sample is the edge texel
                const int64_t from = lo == 0 ? -kFar : (int64_t(lo) - 1) << 16;
                const int64_t to = hi == tex.width - 1 ? kFar : ((int64_t(hi) + 1) << 16) - 1;
                int first, end;
                stepsWithin(s0, ds, from, to, x1 - x0, first, end);
                if (first >= end) return;
                s0 += ds * first;
                x1 = x0 + end;
                x0 += first;
            }
            const int64_t last = s0 + ds * (x1 - x0 - 1);
            const int c0 = static_cast<int>(std::clamp<int64_t>(std::min(s0, last) >> 16, -1, tex.width - 1));
            const int c1 = static_cast<int>(std::clamp<int64_t>((std::max(s0, last) >> 16) + 1, 0, tex.width));
            const uint16_t fy = static_cast<uint16_t>((t0 >> 8) & 0xff);
            const uint32_t* r0 = tex.pixels + row0 * tex.width;
            const uint32_t* r1 = tex.pixels + row1 * tex.width;
            for (int c = c0; c <= c1; ++c) {
                const int k = std::clamp(c, 0, tex.width - 1);
                const Lanes mixed = lerp(widen(r0[k]), widen(r1[k]), fy);
                texels[static_cast<size_t>(c) + 1] = white ? mixed : lanesDiv255(mixed * lanes);
            }
            uint32_t* dst = rowAt(d.frame, y) + x0;
            if (d.additive) scaledRow<true>(dst, x1 - x0, s0, ds, texels.data(), tex.width);
            else scaledRow<false>(dst, x1 - x0, s0, ds, texels.data(), tex.width);
            d.counts.blended += static_cast<uint64_t>(x1 - x0);
        });
        return;
    }
    walkPolygon(p, n, d.clip, [&](int y, int x0, int x1) {
        d.settleRow(y, x0, x1);
        // Texel centres lie at half-texel offsets.
        const int64_t s0 = fixed(s.at(x0 + 0.5, y + 0.5) - 0.5);
        const int64_t t0 = fixed(t.at(x0 + 0.5, y + 0.5) - 0.5);
        uint32_t* dst = rowAt(d.frame, y) + x0;
        if (d.additive) bilinearRow<true>(dst, x1 - x0, s0, t0, ds, dt, tex, tint);
        else bilinearRow<false>(dst, x1 - x0, s0, t0, ds, dt, tex, tint);
        d.counts.blended += static_cast<uint64_t>(x1 - x0);
    });
}

// Vertex colours that differ across a triangle: the colour is taken per pixel (rare: the engine's
// own drawing gives each quad and strip one colour).
void drawShaded(const Drawing& d, const Point* p, const Vertex* const* v) {
    Plane channel[4];
    const auto of = [&](auto member) { return planeThrough(p, v[0]->*member, v[1]->*member, v[2]->*member); };
    channel[0] = of(&Vertex::r), channel[1] = of(&Vertex::g), channel[2] = of(&Vertex::b), channel[3] = of(&Vertex::a);
    Plane s, t;
    if (d.texture) {
        s = planeThrough(p, v[0]->u * d.texture->width, v[1]->u * d.texture->width, v[2]->u * d.texture->width);
        t = planeThrough(p, v[0]->v * d.texture->height, v[1]->v * d.texture->height, v[2]->v * d.texture->height);
    }
    const auto byte = [](double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
    walkPolygon(p, 3, d.clip, [&](int y, int x0, int x1) {
        d.settleRow(y, x0, x1);
        uint32_t* dst = rowAt(d.frame, y);
        for (int x = x0; x < x1; ++x) {
            const double xc = x + 0.5, yc = y + 0.5;
            const Tint tint = tintOf(byte(channel[0].at(xc, yc)), byte(channel[1].at(xc, yc)),
                                     byte(channel[2].at(xc, yc)), byte(channel[3].at(xc, yc)));
            uint32_t src = (tint.a << 24) | (tint.r << 16) | (tint.g << 8) | tint.b;
            if (d.texture) {
                src = narrow(
                    sample(*d.texture, fixed(s.at(xc, yc) - 0.5), fixed(t.at(xc, yc) - 0.5), tintLanes(tint), false));
            }
            dst[x] = d.additive ? add(dst[x], src) : over(dst[x], src);
        }
        d.counts.blended += static_cast<uint64_t>(x1 - x0);
    });
}

bool sameColour(const Vertex& a, const Vertex& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// a, b, c, d a parallelogram in position and texture coordinates, all of one colour: one polygon.
bool isFlatQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    const auto close = [](float x, float y, float tolerance) { return std::fabs(x - y) <= tolerance; };
    return sameColour(a, b) && sameColour(a, c) && sameColour(a, d) && close(a.x + c.x - b.x, d.x, 1e-3f) &&
           close(a.y + c.y - b.y, d.y, 1e-3f) && close(a.u + c.u - b.u, d.u, 1e-6f) &&
           close(a.v + c.v - b.v, d.v, 1e-6f);
}

void drawPolygon(const Drawing& d, const Vertex* const* v, int n) {
    Point p[4];
    for (int k = 0; k < n; ++k) {
        if (!std::isfinite(v[k]->x) || !std::isfinite(v[k]->y)) return;
        p[k] = {v[k]->x, v[k]->y};
    }
    const bool flat = n == 4 || (sameColour(*v[0], *v[1]) && sameColour(*v[0], *v[2]));
    const double det = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (!(std::fabs(det) > 1e-9)) return;
    if (!flat) drawShaded(d, p, v);
    else if (d.texture) drawTextured(d, p, n, v);
    else drawUntextured(d, p, n, *v[0]);
}

}  // namespace

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(a) << 24 | div255(r * a) << 16 | div255(g * a) << 8 | div255(b * a);
}

void rasterize(const PixelBuffer& frame, PixelBox clip, const TexelSource* texture, Blend blend, const Vertex* vertices,
               int vertexCount, const int* indices, int indexCount, FillCounts& counts) {
    if (texture && (!texture->pixels || texture->width <= 0 || texture->height <= 0)) return;
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
    const Drawing drawing{frame, clip, texture, blend == Blend::Additive, counts};
    const auto valid = [&](int i) { return indices[i] >= 0 && indices[i] < vertexCount; };
    for (int i = 0; i + 2 < indexCount;) {
        if (!valid(i) || !valid(i + 1) || !valid(i + 2)) {
            i += 3;
            continue;
        }
        const Vertex* v[4] = {&vertices[indices[i]], &vertices[indices[i + 1]], &vertices[indices[i + 2]], nullptr};
        if (i + 5 < indexCount && indices[i + 3] == indices[i] && indices[i + 4] == indices[i + 2] && valid(i + 5) &&
            isFlatQuad(*v[0], *v[1], *v[2], vertices[indices[i + 5]])) {
            v[3] = &vertices[indices[i + 5]];
            drawPolygon(drawing, v, 4);
            i += 6;
            continue;
        }
        drawPolygon(drawing, v, 3);
        i += 3;
    }
}

}  // namespace eng
