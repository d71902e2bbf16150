// Static calls into the host activity through the engine's Java bridge.
#include "app/JniConnector.h"

#include "engine/host/JavaBridge.h"

namespace {

const char* const kHostActivity = "org/brasslo/HostActivity";

// After a call: an exception thrown by the host is its own affair, but it must not stay pending for
// the next JNI call; then the local class reference goes.
void endCall(const eng::JavaMethodInfo& info) {
    if (info.env->ExceptionCheck()) info.env->ExceptionClear();
    info.env->DeleteLocalRef(info.classID);
}

}  // namespace

JniConnector* JniConnector::getInstance() {
    static JniConnector* instance = new JniConnector;
    return instance;
}

void JniConnector::showAds() {
    eng::JavaMethodInfo info;
    if (!eng::JavaBridge::getStaticMethodInfo(info, kHostActivity, "showInterstitial", "()V")) return;
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    endCall(info);
}

void JniConnector::setSceneLevel(int level) {
    eng::JavaMethodInfo info;
    if (!eng::JavaBridge::getStaticMethodInfo(info, kHostActivity, "requestSceneEventFirebase", "(I)V",
                                              {double(level)}))
        return;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, jint(level));
    endCall(info);
}
