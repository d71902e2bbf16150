// Static calls into the host activity through the engine's host bridge.
#include "app/JniConnector.h"

#include "engine/platform/HostBridge.h"
#include "engine/runtime/Engine.h"

namespace {

const char* const kHostActivity = "org/brasslo/HostActivity";

}  // namespace

// The one instance lives as long as the engine.
JniConnector* JniConnector::getInstance() {
    return eng::Engine::current().keep<JniConnector>([] { return new JniConnector; });
}

void JniConnector::showAds() { eng::hostBridge().callStaticVoidMethod(kHostActivity, "showInterstitial", "()V", {}); }

void JniConnector::setSceneLevel(int level) {
    eng::hostBridge().callStaticVoidMethod(kHostActivity, "requestSceneEventFirebase", "(I)V", {level});
}
