// The shape shared by the six story stages: a colour layer that opens behind its door, carries the
// menu bar and the hidden result pop-up, lays out its robot parts, polls for completion and for a
// change of language, and shows the completed robot with fire before the pop-up. Each stage's values
// and parts come from its table; the stage owns its door, menu and parts and releases them with itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/LayerFactory.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "story/stageTables.h"

namespace eng {
class Sprite;
}
class gate;
class menuController;
class puzzle;

class storyStage : public eng::LayerColor {
public:
    ~storyStage() override;
    bool init() override;
    void onKeyReleased(eng::KeyCode) override {}

    void checkEnding(float);
    void showCompleteSprite(float);
    void showEndingPopUp(float);
    void checkLanguageChange(float);

    int getEndingCount() const { return endingCount; }
    const std::vector<std::unique_ptr<puzzle>>& getPieces() const { return pieces; }
    const std::vector<eng::Sprite*>& getFixedParts() const { return fixedParts; }

protected:
    explicit storyStage(const stageTable& values);

    // Between the ending count and the count reset (stage two draws its variant here).
    virtual void drawVariant() {}
    // Which of the table's sets of pictures the stage lays out.
    virtual int partsVariant() const { return 0; }
    // Right after the pieces and fixed parts are laid out.
    virtual void decoratePieces() {}
    // After the language check is scheduled (stage one's tutorial).
    virtual void finishSetUp() {}
    // Right after the completed picture starts fading in (stage two's feet).
    virtual void onPictureShown() {}

    int endingCount = 0;
    std::unique_ptr<menuController> stageMenu;

private:
    void createDoor();
    void createMenu();
    // The stage's pieces and fixed parts from its table, in their order.
    void createPieces(float cx, float cy);
    void addPiece(const std::string& image, float startX, float startY, float targetX, float targetY);
    void addFixedPart(const std::string& image, float x, float y);

    const stageTable& values;
    std::unique_ptr<gate> door;
    std::vector<std::unique_ptr<puzzle>> pieces;
    std::vector<eng::Sprite*> fixedParts;
};
