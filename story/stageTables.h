// The six story stages as data: what tells one from another and where each of its pictures stands.
// The stages are built from these tables; the asset pipeline and the tests read the same tables
// (the pipeline through the file the table exporter writes at build time).
#pragma once

#include <vector>

#include "engine/base/Types.h"

// Where a piece rests before it is dragged: x from the screen centre, y from the bottom edge, or
// from the centre where the piece rests high up.
struct restPlace {
    eng::Vec2 offset;
    bool fromCentre = false;
};

constexpr restPlace fromBottom(float x, float y) { return {{x, y}, false}; }
constexpr restPlace fromCentre(float x, float y) { return {{x, y}, true}; }

// One picture of a stage, in the order the stage adds it: a piece the child drags onto its target,
// or a fixed part drawn in place. Targets and fixed parts are offsets from the screen centre.
struct partPlace {
    const char* image;
    eng::Vec2 at;
    bool fixed = false;
    restPlace start{};
};

inline partPlace piece(const char* image, restPlace start, eng::Vec2 target) { return {image, target, false, start}; }
inline partPlace fixedPart(const char* image, eng::Vec2 at) { return {image, at, true, {}}; }

struct stageTable {
    int number;
    eng::Color3B colour;
    int endingCount;
    const char* outline;
    const char* cardKorean;
    const char* cardEnglish;
    bool menuBeforeDoor;
    bool logsEnding;
    const char* picture;
    eng::Vec2 pictureOffset;  // from the centre of the screen
    int pictureZ;
    // The pictures of the stage; stage two draws one of its two sets at each set-up.
    std::vector<std::vector<partPlace>> variants;
};

// Every stage draws its outline, and the fire over the completed robot, this far from the centre.
inline constexpr eng::Vec2 outlineOffset{0, -250};

inline constexpr int stageCount = 6;

// Stage 1 to 6.
const stageTable& stageTableOf(int number);
