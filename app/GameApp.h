// The game's application object: the surface it needs, the design resolution chosen from the
// screen's shape, the frame rate, the first scene, and pausing while in the background.
#pragma once

#include "engine/app/Application.h"

class GameApp : public eng::Application {
public:
    GameApp() = default;
    ~GameApp() override = default;

    bool onLaunch() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    void initSurfaceAttributes() override;
};
