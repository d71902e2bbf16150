// The Java bridge against a real Java VM started in this process: lookups and calls reach the host
// class with the right argument; failed lookups are logged, leave no pending exception and let the
// program go on; without a VM every lookup fails cleanly.
#include <gtest/gtest.h>

#include <jni.h>

#include <string>

#include "engine/automation/EventLog.h"
#include "engine/backends/jni/JavaBridge.h"
#include "engine/runtime/Engine.h"

using eng::JavaBridge;
using eng::JavaMethodInfo;

namespace {

// Stays null until the global environment has run; after that it holds the one VM all the tests in
// this process share.
JavaVM* g_vm = nullptr;

class JavaVmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // BRASSLO_JNI_CLASSES has to expand to a string literal, because it is joined to the
        // option text at compile time. The string must outlive JNI_CreateJavaVM, which reads it
        // through the raw pointer in options.
        std::string classPath = "-Djava.class.path=" BRASSLO_JNI_CLASSES;
        JavaVMOption options[2];
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>("-Xrs");  // leave the process's signals alone
        // Zeroing the struct leaves ignoreUnrecognized at JNI_FALSE, so the VM refuses to start on
        // an option it does not know.
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        JNIEnv* env = nullptr;
        // Creating the VM also attaches this thread to it, which is why the GetEnv call in the
        // failed lookup test can expect JNI_OK.
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
    }
    // The VM is left running: it cannot be started again in this process.
};

// Registered during static initialisation, so it is in place before the tests run. googletest
// takes ownership of the object and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new JavaVmEnvironment);

// Reads back what the Java side stored. The class and the int field must exist, since both lookups
// are used unchecked. The class reference is deleted by hand because no native method returns to
// Java here, which is when local references would go by themselves.
int staticInt(JNIEnv* env, const char* field) {
    jclass cls = env->FindClass("org/brasslo/HostActivity");
    jint value = env->GetStaticIntField(cls, env->GetStaticFieldID(cls, field, "I"));
    env->DeleteLocalRef(cls);
    return value;
}

// The engine member is built before SetUp and destroyed after TearDown, so each test has its own
// and the bridge has already been given a null VM by the time it goes.
class JavaBridgeWithVm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_vm, nullptr);
        JavaBridge::setJavaVM(g_vm);
        eng::EventLog::instance().setCapture(true);
    }
    void TearDown() override { JavaBridge::setJavaVM(nullptr); }
    // Keeps the captured order, which lets the tests pick out a call by its index.
    static std::vector<eng::Json> events(const std::string& kind) {
        std::vector<eng::Json> out;
        for (const eng::Json& e : eng::EventLog::instance().captured())
            if (e["kind"].asString() == kind) out.push_back(e);
        return out;
    }
    eng::Engine engine;
};

TEST_F(JavaBridgeWithVm, CallsReachTheHostClassWithTheirArgument) {
    JavaMethodInfo info;
    // The {4} passed here is what the event log shows as the arguments; the Java method gets its
    // own value from CallStaticVoidMethod below.
    ASSERT_TRUE(
        JavaBridge::getStaticMethodInfo(info, "org/brasslo/HostActivity", "requestSceneEventFirebase", "(I)V", {4}));
    ASSERT_NE(info.env, nullptr);
    info.env->CallStaticVoidMethod(info.classID, info.methodID, jint(4));
    // A successful lookup leaves the caller with a local reference to the class, to be released
    // after the last use of classID.
    info.env->DeleteLocalRef(info.classID);
    EXPECT_EQ(staticInt(info.env, "lastSceneLevel"), 4);
    EXPECT_EQ(staticInt(info.env, "sceneEvents"), 1);

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(JavaBridge::getStaticMethodInfo(info, "org/brasslo/HostActivity", "showInterstitial", "()V"));
        info.env->CallStaticVoidMethod(info.classID, info.methodID);
        info.env->DeleteLocalRef(info.classID);
    }
    EXPECT_EQ(staticInt(info.env, "interstitials"), 3);

    std::vector<eng::Json> host = events("host");
    // One scene event and three interstitials make 4. This is an ASSERT because the lines below
    // index up to host[3], the last interstitial.
    ASSERT_EQ(host.size(), 4u);
    EXPECT_EQ(host[0]["method"].asString(), "requestSceneEventFirebase");
    EXPECT_EQ(host[0]["signature"].asString(), "(I)V");
    EXPECT_EQ(host[0]["args"].dump(), "[4]");
    EXPECT_EQ(host[0]["found"].dump(), "true");
    EXPECT_EQ(host[3]["args"].dump(), "[]");
}

TEST_F(JavaBridgeWithVm, FailedLookupsAreLoggedAndLeaveNoPendingException) {
    // JNI finds a method by name and descriptor together, so the third row fails although the
    // first test calls the same name on the same class with "(I)V".
    const struct {
        const char* cls;
        const char* method;
        const char* signature;
    } missing[] = {
        {"org/brasslo/BareActivity", "showInterstitial", "()V"},
        {"org/brasslo/BareActivity", "requestSceneEventFirebase", "(I)V"},
        {"org/brasslo/HostActivity", "requestSceneEventFirebase", "()V"},  // wrong signature
        {"org/brasslo/NoSuchActivity", "showInterstitial", "()V"},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.method + c.signature);
        // Emptied for each row, so that the single log line and the host event at index 0 belong
        // to this lookup.
        eng::EventLog::instance().clearCaptured();
        JavaMethodInfo info;
        EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, c.cls, c.method, c.signature));
        EXPECT_EQ(info.env, nullptr);
        EXPECT_EQ(info.methodID, nullptr);
        std::vector<eng::Json> logs = events("log");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0]["text"].asString().find("not found"), std::string::npos);
        // The request is recorded even when the lookup fails, with found set to false.
        EXPECT_EQ(events("host")[0]["found"].dump(), "false");

        JNIEnv* env = nullptr;
        // info.env is null after a failure, so the environment has to come from the VM itself.
        ASSERT_EQ(g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
        // Most JNI calls are not allowed while an exception is pending, so one left behind would
        // spoil the next row's lookup.
        EXPECT_FALSE(env->ExceptionCheck()) << "the lookup's exception was cleared";
    }
    JavaMethodInfo info;
    EXPECT_TRUE(JavaBridge::getStaticMethodInfo(info, "org/brasslo/HostActivity", "showInterstitial", "()V"))
        << "later lookups still work";
    info.env->DeleteLocalRef(info.classID);
}

TEST(JavaBridgeWithoutVm, EveryLookupFailsCleanlyAndIsLoggedOncePerMethod) {
    JavaBridge::setJavaVM(nullptr);
    eng::Engine engine;
    eng::EventLog::instance().setCapture(true);
    JavaMethodInfo info;
    // Three rounds of two methods record 3 x 2 = 6 requests, while the failure is logged once for
    // each method, giving 2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, "org/brasslo/HostActivity", "showInterstitial", "()V"));
        EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, "org/brasslo/HostActivity", "requestSceneEventFirebase",
                                                     "(I)V", {2}));
    }
    int logs = 0, requests = 0;
    for (const eng::Json& e : eng::EventLog::instance().captured()) {
        logs += e["kind"].asString() == "log";
        requests += e["kind"].asString() == "host";
    }
    EXPECT_EQ(logs, 2) << "once per method";
    EXPECT_EQ(requests, 6) << "every request is recorded";
}

}  // namespace
