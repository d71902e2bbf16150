// One robot part of a story stage: a sprite one finger drags, which snaps onto its target the moment
// the finger's location enters the target's rectangle, or goes back to its start when let go.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "story/partner.h"

namespace eng {
class Action;
class Sprite;
struct Touch;
}  // namespace eng

class puzzle {
public:
    // The trailing integer has no effect (every stage passes 1).
    puzzle(float x, float y, float targetX, float targetY, std::string imageName, int);

    void createPartner(eng::Vec2 point);
    eng::Sprite* getPuzzle() const { return sprite; }
    eng::Sprite* getPartnerPuzzle() const { return target->getPartner(); }
    // Installs the part's swallowing touch listener.
    void addEvent();
    bool compareLocation(eng::Vec2 point) const;

    bool placed() const { return isPlaced; }
    eng::Vec2 start() const { return startPosition; }
    const std::string& getImageName() const { return imageName; }

private:
    bool touchBegan(eng::Touch& touch);
    void touchMoved(eng::Touch& touch);
    void touchEnded(eng::Touch& touch);
    void place();
    void burstStars();

    std::unique_ptr<partner> target;
    eng::Sprite* sprite;
    eng::Action* wobbleAction = nullptr;
    eng::Vec2 startPosition;
    eng::Size naturalSize;
    bool isDragging = false;
    eng::Rect pieceRect;
    eng::Rect targetRect;
    bool isPlaced = false;
    std::string imageName;
};
