// The picture a move between screens shows while the files of the screen it leads to are still on
// their way (a page that fetches the game in packages): the hero peeking in over a bar that fills as
// the files come, and signal bars that blink while the download waits for the network. It makes the
// move once the files are all here.
#pragma once

#include <functional>

#include "engine/scene/Layer.h"
#include "engine/platform/Packages.h"

class loadingPicture : public eng::LayerColor {
public:
    static eng::Scene* createScene(eng::Packages::Need need, std::function<void()> move);

    bool init() override;
    // The bar and the signal from what has arrived; the move once everything has.
    void check();

private:
    eng::Packages::Need need;
    std::function<void()> move;
    bool moved = false;
    eng::LayerColor* fill = nullptr;
    eng::Node* signal = nullptr;
};
