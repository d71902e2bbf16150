// The shape shared by the six story stages: a colour layer that opens behind its door, carries the
// menu bar and the hidden result pop-up, lays out its robot parts, polls for completion and for a
// change of language, and shows the completed robot with fire before the pop-up. Each stage gives
// its own values and parts; the stage owns its door, menu and parts and releases them with itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/LayerFactory.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace eng {
class Sprite;
}
class gate;
class menuController;
class puzzle;

class storyStage : public eng::LayerColor {
public:
    // What tells one stage from another, besides its parts.
    struct stageValues {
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
    };

    ~storyStage() override;
    bool init() override;
    void onKeyReleased(eng::KeyCode) override {}

    void checkEnding(float);
    void showCompleteSprite(float);
    void showEndingPopUp(float);
    void checkLanguageChange(float);

    int getEndingCount() const { return endingCount; }
    const std::vector<std::unique_ptr<puzzle>>& getPieces() const { return pieces; }

protected:
    explicit storyStage(const stageValues& values);

    // Between the ending count and the count reset (stage two draws its variant here).
    virtual void drawVariant() {}
    // The stage's draggable and fixed parts, in their order.
    virtual void createPieces(float cx, float cy) = 0;
    // After the language check is scheduled (stage one's tutorial).
    virtual void finishSetUp() {}
    // Right after the completed picture starts fading in (stage two's feet).
    virtual void onPictureShown() {}

    puzzle* addPiece(const std::string& image, float startX, float startY, float targetX, float targetY);
    eng::Sprite* addFixedPart(const std::string& image, float x, float y);

    int endingCount = 0;
    std::unique_ptr<menuController> stageMenu;

private:
    void createDoor();
    void createMenu();

    const stageValues& values;
    std::unique_ptr<gate> door;
    std::vector<std::unique_ptr<puzzle>> pieces;
};
