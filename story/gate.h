// The title-card door over a story stage: a dark overlay that takes every touch, with the stage's
// title card hanging from the top edge while the narration plays. A tap, or 5 s, opens it.
#pragma once

#include <string>

#include "engine/base/Types.h"

namespace eng {
class Layout;
class Sprite;
}  // namespace eng

class gate {
public:
    gate() = default;

    void createBackGr();
    void addEvent();
    void setImage(std::string path) { letterImage = std::move(path); }
    void createLetter(int stage);
    // Opens the door: the card flies off, the overlay fades and goes. A second call is ignored.
    void deleteLayout();
    void removeLayout();

    eng::Layout* getBackGround() const { return backGround; }
    eng::Sprite* getLetter() const { return letter; }

private:
    std::string letterImage;
    eng::Sprite* letter = nullptr;
    eng::Layout* backGround = nullptr;
    eng::Vec2 letterPosition;
    bool isOpening = false;
};
