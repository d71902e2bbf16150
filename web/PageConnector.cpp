// The host bridge in a browser: the two calls the Android host's Java part would receive become
// events on the page's window ("showInterstitial", and "requestSceneEventFirebase" with the stage
// level in detail.level). The page decides what to do with them; ours logs them.
#include <emscripten.h>

#include "app/JniConnector.h"
#include "engine/automation/EventLog.h"
#include "engine/base/Json.h"

namespace {

void recordCall(const char* method, const char* signature, eng::Json args) {
    eng::EventLog::instance().record("host", {{"class", "org/brasslo/HostActivity"},
                                              {"method", method},
                                              {"signature", signature},
                                              {"args", std::move(args)},
                                              {"found", true}});
}

}  // namespace

JniConnector* JniConnector::getInstance() {
    static JniConnector* instance = new JniConnector;
    return instance;
}

void JniConnector::showAds() {
    recordCall("showInterstitial", "()V", eng::Json::array());
    EM_ASM(window.dispatchEvent(new CustomEvent("showInterstitial")));
}

void JniConnector::setSceneLevel(int level) {
    recordCall("requestSceneEventFirebase", "(I)V", eng::Json::array({eng::Json(level)}));
    EM_ASM(window.dispatchEvent(new CustomEvent("requestSceneEventFirebase", {detail: {level: $0}})), level);
}
