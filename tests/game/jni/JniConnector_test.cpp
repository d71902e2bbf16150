// The host bridge against a real Java VM in this process: the game's two calls reach the host
// activity with their argument; a host without the methods, or one whose methods throw, leaves the
// game going with nothing pending for the next call. One VM per process: each test runs in its own.
#include <gtest/gtest.h>

#include <jni.h>

#include <memory>
#include <string>

#include "app/JniConnector.h"
#include "engine/automation/EventLog.h"
#include "engine/backends/jni/JavaBridge.h"
#include "engine/backends/jni/JniHostBridge.h"
#include "engine/platform/Platform.h"
#include "engine/runtime/Engine.h"

namespace {

class JniConnectorWithVm : public ::testing::Test {
protected:
    // Starts the VM on the classes of one host activity.
    void startVm(const std::string& classes) {
        jsize existing = 0;
        ASSERT_EQ(JNI_GetCreatedJavaVMs(&vm, 1, &existing), JNI_OK);
        if (existing > 0) GTEST_SKIP() << "a Java VM already runs in this process: run each test on its own";
        std::string classPath = "-Djava.class.path=" + classes;
        JavaVMOption options[2];
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>("-Xrs");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        ASSERT_EQ(JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        eng::JavaBridge::setJavaVM(vm);
        eng::Platform platform;
        platform.hostBridge = &bridge;
        engine = std::make_unique<eng::Engine>(platform);
        eng::EventLog::instance().setCapture(true);
    }
    int hostField(const char* name) {
        jclass cls = env->FindClass("org/brasslo/HostActivity");
        const jint value = env->GetStaticIntField(cls, env->GetStaticFieldID(cls, name, "I"));
        env->DeleteLocalRef(cls);
        return value;
    }
    int logsContaining(const std::string& text) const {
        int count = 0;
        for (const eng::Json& event : eng::EventLog::instance().captured())
            count += event["kind"].asString() == "log" && event["text"].asString().find(text) != std::string::npos;
        return count;
    }
    // The game's calls, then a call of our own through the same environment.
    void callTwiceAndCheckNothingPending() {
        JniConnector::getInstance()->showAds();
        EXPECT_FALSE(env->ExceptionCheck());
        JniConnector::getInstance()->setSceneLevel(2);
        EXPECT_FALSE(env->ExceptionCheck());
        jclass cls = env->FindClass("java/lang/Object");
        EXPECT_NE(cls, nullptr) << "the environment still takes calls";
        if (cls) env->DeleteLocalRef(cls);
    }

    eng::JniHostBridge bridge;
    std::unique_ptr<eng::Engine> engine;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

TEST_F(JniConnectorWithVm, CallsReachTheHostActivityWithTheStageNumber) {
    startVm(BRASSLO_JNI_CLASSES);
    JniConnector::getInstance()->setSceneLevel(4);
    EXPECT_EQ(hostField("sceneEvents"), 1);
    EXPECT_EQ(hostField("lastSceneLevel"), 4);
    for (int i = 0; i < 3; i++) JniConnector::getInstance()->showAds();
    EXPECT_EQ(hostField("interstitials"), 3);
    EXPECT_EQ(hostField("sceneEvents"), 1);
}

TEST_F(JniConnectorWithVm, AHostWithoutTheMethodsLeavesTheGameGoing) {
    startVm(BRASSLO_BARE_HOST_CLASSES);
    callTwiceAndCheckNothingPending();
    EXPECT_EQ(logsContaining("not found"), 2);
}

TEST_F(JniConnectorWithVm, AHostMethodThatThrowsLeavesNothingPending) {
    startVm(BRASSLO_THROWING_HOST_CLASSES);
    callTwiceAndCheckNothingPending();
    EXPECT_EQ(logsContaining("not found"), 0);
}

}  // namespace
