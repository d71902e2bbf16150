// A frame's record: draws merged into calls, quads placed on whole pixels, fills over the whole output
// folded into the clear colour or a dimming, and the regions that changed since the frame on screen.
#include "engine/backends/gles2/GlFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {

namespace {

// True when the four vertices lie on the corners of one upright rectangle.
bool upright(const Vertex* v) {
    const float x0 = v[0].x, y0 = v[0].y;
    float x1 = x0, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        if (v[i].x != x0) x1 = v[i].x;
        if (v[i].y != y0) y1 = v[i].y;
    }
    int corners = 0;
    for (int i = 0; i < 4; ++i) {
        if ((v[i].x != x0 && v[i].x != x1) || (v[i].y != y0 && v[i].y != y1)) return false;
        corners |= 1 << ((v[i].x == x1 && x1 != x0) + 2 * (v[i].y == y1 && y1 != y0));
    }
    return corners == 15;
}

// True when the six indices make two triangles that together cover the upright quad `v`: each
// triangle takes three corners, and the corners they leave out lie opposite each other.
bool coversQuad(const Vertex* v, const int* t) {
    if (!std::all_of(t, t + 6, [](int k) { return k >= 0 && k < 4; })) return false;
    const float x0 = std::min({v[0].x, v[1].x, v[2].x, v[3].x}), y0 = std::min({v[0].y, v[1].y, v[2].y, v[3].y});
    const auto corner = [&](int k) { return (v[k].x != x0) + 2 * (v[k].y != y0); };
    int left[2];
    for (int i = 0; i < 2; ++i) {
        const int a = corner(t[3 * i]), b = corner(t[3 * i + 1]), c = corner(t[3 * i + 2]);
        if (a == b || b == c || a == c) return false;
        left[i] = 6 - a - b - c;  // corners are 0 to 3
    }
    return (left[0] ^ left[1]) == 3;
}

// Where texel (0, 0) of a texture `texels` in size lands when every vertex shows it one texel to a
// pixel, unturned and unflipped (a whole texture's outline drawn at its own size); nothing otherwise.
std::optional<Vec2> texelOrigin(const Vertex* v, int count, Size texels) {
    if (texels.width <= 0 || texels.height <= 0 || count < 3) return std::nullopt;
    constexpr float kSlack = 1e-3f;
    const Vec2 origin{v[0].x - v[0].u * texels.width, v[0].y - v[0].v * texels.height};
    for (int i = 1; i < count; ++i)
        if (std::fabs(v[i].x - v[i].u * texels.width - origin.x) > kSlack ||
            std::fabs(v[i].y - v[i].v * texels.height - origin.y) > kSlack)
            return std::nullopt;
    return origin;
}

// True when the upright quad `v` (whole output pixels at its corners) shows its texture one texel to a
// pixel, each pixel's centre on a texel's centre: filtering then gives back the texel itself, and
// nearest sampling (which a software rasteriser does much faster) shows exactly the same.
bool texelPerPixel(const Vertex* v, Size texels) {
    if (texels.width <= 0 || texels.height <= 0) return false;
    constexpr float kSlack = 1e-3f;
    const auto whole = [&](float value) { return std::fabs(value - std::round(value)) < kSlack; };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Texel coordinates must step one to one with the pixels along each axis, not across.
            const float dx = v[j].x - v[i].x, dy = v[j].y - v[i].y;
            const float du = (v[j].u - v[i].u) * texels.width, dv = (v[j].v - v[i].v) * texels.height;
            if (std::fabs(du - dx) > kSlack || std::fabs(dv - dy) > kSlack) return false;
        }
    return whole(v[0].x) && whole(v[0].y) && whole(v[0].u * texels.width - v[0].x) &&
           whole(v[0].v * texels.height - v[0].y);
}

}  // namespace

SDL_Rect within(const SDL_Rect& r, const SDL_Rect& o) {
    SDL_Rect out{};
    if (!SDL_IntersectRect(&r, &o, &out)) return {0, 0, 0, 0};
    return out;
}

void GlFrame::reset() {
    vertices.clear();
    indices.clear();
    callIndices.clear();
    commands.clear();
    commandBounds.clear();
    items.clear();
    layers.clear();
    covered = false;
}

void GlFrame::darken(uint8_t keep) {
    if (keep == 255) return;
    // Blending is linear in the colours drawn, so scaling them scales the frame they make.
    const auto scale = [keep](uint8_t& c) { c = static_cast<uint8_t>((c * keep + 127) / 255); };
    scale(clear.r), scale(clear.g), scale(clear.b);
    for (GlItem& item : items) {
        if (item.state.layer) continue;  // a layer is scaled where it is added to the frame
        item.state.plain = false;
        for (size_t v = item.firstVertex; v < item.firstVertex + item.vertexCount; ++v)
            scale(vertices[v].r), scale(vertices[v].g), scale(vertices[v].b);
    }
    for (GlCommand& c : commands) {
        if (c.layer) continue;
        c.plain = false;
        if (c.blend == Blend::Additive) c.clamped = true;  // its white is now `keep`
    }
}

bool GlFrame::sameItem(size_t i, const GlFrame& o, size_t j) const {
    const GlItem& a = items[i];
    const GlItem& b = o.items[j];
    return a.state.sameState(b.state) && a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
           std::memcmp(&vertices[a.firstVertex], &o.vertices[b.firstVertex], a.vertexCount * sizeof(Vertex)) == 0 &&
           std::equal(callIndices.begin() + a.firstIndex, callIndices.begin() + a.firstIndex + a.indexCount,
                      o.callIndices.begin() + b.firstIndex);
}

void GlFrame::record(GlCommand next, Size texels, const Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount, unsigned untextured, bool minBlend) {
    GlFrame& f = *this;
    // An upright quad starts on a whole output pixel: a slow drift redraws only when it crosses one.
    Vertex quad[4];
    if (vertexCount == 4 && upright(vertices)) {
        const float x = std::min({vertices[0].x, vertices[1].x, vertices[2].x, vertices[3].x});
        const float y = std::min({vertices[0].y, vertices[1].y, vertices[2].y, vertices[3].y});
        const float dx = std::round(x) - x, dy = std::round(y) - y;
        for (int i = 0; i < 4; ++i) {
            quad[i] = vertices[i];
            quad[i].x += dx;
            quad[i].y += dy;
        }
        vertices = quad;
        const float x1 = std::max({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
        const float y1 = std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
        if (!next.layer && !next.clip && indexCount == 6 && x + dx <= 0 && y + dy <= 0 && x1 >= f.width &&
            y1 >= f.height && coversQuad(quad, indices)) {
            // Over the whole output. One colour of fill costs no pass over every pixel: an opaque one
            // is the frame's clear colour, and black (a pop-up's dimming) scales the colours drawn
            // before it instead of what they left in the frame. Added light was clamped at white
            // before the dimming: scaled, it is clamped at the dimmed white.
            const Vertex& c = quad[0];
            const bool oneFill = next.texture == untextured && next.blend == Blend::Alpha &&
                                 std::all_of(quad, quad + 4, [&](const Vertex& v) {
                                     return v.r == c.r && v.g == c.g && v.b == c.b && v.a == c.a;
                                 });
            if (oneFill && next.opaque) {
                f.reset();
                f.clear = {c.r, c.g, c.b, 255};
                return;
            }
            // Light added as it is (a layer's, say) can be clamped at the dimmed white right after it.
            const bool clampable = std::all_of(f.items.begin(), f.items.end(), [&](const GlItem& item) {
                return item.state.layer || item.state.blend != Blend::Additive || (item.state.plain && minBlend);
            });
            if (oneFill && (c.r | c.g | c.b) == 0 && clampable) {
                f.darken(static_cast<uint8_t>(255 - c.a));
                return;
            }
            // Opaque: nothing recorded before it can show.
            if (next.opaque) {
                f.reset();
                f.covered = true;
            }
        }
        next.nearest = texelPerPixel(quad, texels);
    } else if (const std::optional<Vec2> origin = texelOrigin(vertices, vertexCount, texels)) {
        // Any other outline showing a texel a pixel (a picture drawn as its shape) is placed as its
        // box would be, on whole pixels, where it shows its texels unfiltered.
        const float dx = std::round(origin->x) - origin->x, dy = std::round(origin->y) - origin->y;
        placed.assign(vertices, vertices + vertexCount);
        for (Vertex& v : placed) v.x += dx, v.y += dy;
        vertices = placed.data();
        next.nearest = true;
    }
    float x0 = vertices[0].x, y0 = vertices[0].y, x1 = x0, y1 = y0;
    for (int i = 1; i < vertexCount; ++i) {
        x0 = std::min(x0, vertices[i].x);
        x1 = std::max(x1, vertices[i].x);
        y0 = std::min(y0, vertices[i].y);
        y1 = std::max(y1, vertices[i].y);
    }
    const int bx = static_cast<int>(std::floor(x0)), by = static_cast<int>(std::floor(y0));
    SDL_Rect bounds = within({bx, by, static_cast<int>(std::ceil(x1)) - bx, static_cast<int>(std::ceil(y1)) - by},
                             {0, 0, f.width, f.height});
    if (next.clip)
        bounds = within(bounds, {next.clip->x, f.height - next.clip->y - next.clip->h, next.clip->w, next.clip->h});
    const size_t base = f.vertices.size();
    f.items.push_back(
        {next, base, static_cast<size_t>(vertexCount), f.callIndices.size(), static_cast<size_t>(indexCount), bounds});
    f.callIndices.insert(f.callIndices.end(), indices, indices + indexCount);
    f.vertices.insert(f.vertices.end(), vertices, vertices + vertexCount);
    next.vertexBase = base;
    next.firstIndex = f.indices.size();
    // A command continues the last one when the state matches and its indices still fit 16 bits.
    GlCommand* open = nullptr;
    if (!f.commands.empty() && f.commands.back().sameState(next)) open = &f.commands.back();
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int* t = indices + i;
        if (std::min({t[0], t[1], t[2]}) < 0 || std::max({t[0], t[1], t[2]}) >= vertexCount) continue;
        const size_t lo = base + std::min({t[0], t[1], t[2]}), hi = base + std::max({t[0], t[1], t[2]});
        if (!open || lo < open->vertexBase || hi - open->vertexBase > 0xffff) {
            next.vertexBase = lo;
            next.firstIndex = f.indices.size();
            f.commands.push_back(next);
            f.commandBounds.push_back({0, 0, 0, 0});
            open = &f.commands.back();
        }
        for (int k = 0; k < 3; ++k) f.indices.push_back(static_cast<uint16_t>(base + t[k] - open->vertexBase));
        open->indexCount += 3;
        SDL_Rect& b = f.commandBounds.back();
        if (b.w <= 0 || b.h <= 0) b = bounds;
        else SDL_UnionRect(&b, &bounds, &b);
    }
}

std::vector<SDL_Rect> GlFrame::damage(const GlFrame& shown, bool shownValid, std::span<const uint64_t> layerSerials,
                                     bool keepsBackBuffer) const {
    const GlFrame& f = *this;
    const SDL_Rect whole{0, 0, f.width, f.height};
    if (!shownValid || f.width != shown.width || f.height != shown.height || f.items.size() != shown.items.size() ||
        f.covered != shown.covered || (!f.covered && !(f.clear == shown.clear)) ||
        f.layers.size() != shown.layers.size())
        return {whole};
    std::vector<SDL_Rect> regions;
    const auto add = [&](SDL_Rect r) {
        if (r.w <= 0 || r.h <= 0) return;
        // Overlapping regions are drawn as one.
        for (size_t i = 0; i < regions.size();) {
            if (SDL_HasIntersection(&regions[i], &r)) {
                SDL_UnionRect(&regions[i], &r, &r);
                regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
            } else {
                ++i;
            }
        }
        regions.push_back(r);
    };
    // A light layer's change does not show in the draw that adds it to the frame: a layer placed
    // differently or drawn differently changes the frame wherever it is added, in either frame.
    std::vector<bool> layerChanged(f.layers.size());
    for (size_t n = 0; n < f.layers.size(); ++n) layerChanged[n] = !(f.layers[n] == shown.layers[n]);
    // Changes scattered all over (a cloud of particles) are not worth sorting out.
    constexpr size_t kScattered = 16;
    for (size_t i = 0; i < f.items.size(); ++i) {
        if (f.sameItem(i, shown, i)) continue;
        if (const size_t layer = f.items[i].state.layer) {
            layerChanged[layer - 1] = true;
            continue;
        }
        add(f.items[i].bounds);
        add(shown.items[i].bounds);
        if (regions.size() > kScattered) return {whole};
    }
    for (size_t n = 0; n < f.layers.size(); ++n) {
        if (!layerChanged[n]) continue;
        const uint64_t serial = layerSerials[n];
        for (size_t i = 0; i < f.items.size(); ++i)
            if (f.items[i].state.serial == serial) add(f.items[i].bounds);
        for (size_t i = 0; i < shown.items.size(); ++i)
            if (shown.items[i].state.serial == serial) add(shown.items[i].bounds);
    }
    if (regions.empty()) return regions;  // nothing changed
    // Each region is one more pass over the frame's draws: past four, the two whose union adds least
    // become one.
    const auto areaOf = [](const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; };
    while (regions.size() > 4) {
        size_t bestA = 0, bestB = 1;
        long bestGrowth = -1;
        for (size_t a = 0; a < regions.size(); ++a)
            for (size_t b = a + 1; b < regions.size(); ++b) {
                SDL_Rect u;
                SDL_UnionRect(&regions[a], &regions[b], &u);
                const long growth = areaOf(u) - areaOf(regions[a]) - areaOf(regions[b]);
                if (bestGrowth < 0 || growth < bestGrowth) bestA = a, bestB = b, bestGrowth = growth;
            }
        SDL_Rect u;
        SDL_UnionRect(&regions[bestA], &regions[bestB], &u);
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(bestB));
        regions[bestA] = u;
    }
    // Worth it only when the regions' fill is clearly less than the whole frame's: the frame's draws
    // within them (the layers are drawn whole either way), their clearing, and a kept copy's showing
    // it whole afterwards.
    const long outputArea = areaOf(whole);
    long wholeFill = f.covered ? 0 : outputArea, partFill = keepsBackBuffer ? 0 : outputArea;
    for (const SDL_Rect& r : regions) partFill += f.covered ? 0 : areaOf(r);
    for (const GlItem& item : f.items) {
        if (item.state.layer) continue;
        wholeFill += areaOf(item.bounds);
        for (const SDL_Rect& r : regions) partFill += areaOf(within(item.bounds, r));
    }
    if (partFill * 10 > wholeFill * 8) return {whole};
    return regions;
}

}  // namespace eng
