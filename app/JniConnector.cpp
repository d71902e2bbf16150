// Static calls into the host activity through the engine's host bridge.
#include "app/JniConnector.h"

#include "engine/host/HostBridge.h"

namespace {

const char* const kHostActivity = "org/brasslo/HostActivity";

}  // namespace

JniConnector* JniConnector::getInstance() {
    static JniConnector* instance = new JniConnector;
    return instance;
}

void JniConnector::showAds() {
    eng::hostBridge().callStaticVoidMethod(kHostActivity, "showInterstitial", "()V", {});
}

void JniConnector::setSceneLevel(int level) {
    eng::hostBridge().callStaticVoidMethod(kHostActivity, "requestSceneEventFirebase", "(I)V", {level});
}
