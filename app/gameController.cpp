// The shared game state and the pacing of interstitials.
#include "app/gameController.h"

#include "app/JniConnector.h"
#include "app/settingsKeys.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"

// The one instance lives as long as the engine.
gameController* gameController::getInstance() {
    return eng::Engine::current().keep<gameController>([] { return new gameController; });
}

gameController::gameController() {
    // The stored count must be read before initPuzzleCount, which adds one and writes it back; the
    // other way round, the saved total would restart at 1.
    gameCount = eng::Settings::instance().getInt(settingsKey::gameCount, 0);
    initPuzzleCount();
}

void gameController::plusPuzzleCount() { puzzleCount++; }

int gameController::getPuzzleCount() { return puzzleCount; }

void gameController::initPuzzleCount() {
    puzzleCount = 0;
    // The constructor comes through here too, so creating the instance already counts as one
    // set-up.
    gameCount++;
    auto& settings = eng::Settings::instance();
    settings.setInt(settingsKey::gameCount, gameCount);
    settings.flush();
}

void gameController::setIskor(bool kor) { iskor = kor; }

bool gameController::getIskor() { return iskor; }

void gameController::showAdsRandom() {
    // True at 5, 10, 15; the test leaves gameCount alone, so a second call at 5 asks for another.
    if (gameCount % 5 == 0) JniConnector::getInstance()->showAds();
}
