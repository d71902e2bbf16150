// Launch, background and foreground of the game.
#include "app/GameApp.h"

#include <cmath>

#include "app/navigation.h"
#include "app/screenShape.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"

// Sets up the view and its design space, starts the first scene, and stops and restarts animation
// and music together as the game leaves and returns to the screen. onLaunch keeps a view the
// director already has and makes one only when there is none. The design resolution and the frame
// interval are set before runIntro builds the first scene.
bool GameApp::onLaunch() {
    auto& director = eng::Director::instance();
    if (!director.view()) director.setView(new eng::View("Brasslo"));
    eng::View* view = director.view();

    const eng::Size frame = view->frameSize();
    const float r = frame.height / frame.width;
    if (isFourByThree(frame)) {
        eng::logDebug("iPad");
        // Height stays 1920 and the width follows the screen: 1536 x 2048 gives r = 1.333, so
        // 1440.
        view->setDesignResolution(1920 / r, 1920, eng::ResolutionPolicy::ShowAll);
    } else if (std::fabs(double(r) - 1.77) < 0.01) {
        eng::logDebug("phone");
        view->setDesignResolution(1080, 1920, eng::ResolutionPolicy::ShowAll);
    } else {
        eng::logDebug("other ratio");
        view->setDesignResolution(1080, 1920, eng::ResolutionPolicy::ExactFit);
    }

    director.setAnimationInterval(1.0f / 60);
    navigation::runIntro();
    return true;
}

void GameApp::onEnterBackground() {
    eng::Director::instance().stopAnimation();
    eng::SimpleAudio::instance().pauseMusic();
}

void GameApp::onEnterForeground() {
    eng::Director::instance().startAnimation();
    eng::SimpleAudio::instance().resumeMusic();
}

void GameApp::initSurfaceAttributes() {
    eng::SurfaceAttributes attributes;
    attributes.red = 8;
    attributes.green = 8;
    attributes.blue = 8;
    attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    eng::View::setSurfaceAttributes(attributes);
}
