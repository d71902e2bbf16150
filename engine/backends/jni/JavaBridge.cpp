// Static method lookup over JNI, with the pending exception of a failed lookup cleared.
#include "engine/backends/jni/JavaBridge.h"

#include "engine/base/Log.h"
#include "engine/platform/HostBridge.h"

namespace eng {

namespace {

JavaVM* g_vm = nullptr;

JNIEnv* attachedEnv(JavaVM* vm) {
    void* env = nullptr;
    jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_EDETACHED && vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
    if (status != JNI_OK && status != JNI_EDETACHED) return nullptr;
    return static_cast<JNIEnv*>(env);
}

// True (and the exception cleared) when the last JNI call left a Java exception pending.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

}  // namespace

void JavaBridge::setJavaVM(JavaVM* vm) { g_vm = vm; }

JavaVM* JavaBridge::javaVM() { return g_vm; }

bool JavaBridge::getStaticMethodInfo(JavaMethodInfo& info, const std::string& className, const std::string& methodName,
                                     const std::string& signature, const std::vector<double>& args) {
    info = {};
    const std::string what = className + "." + methodName + signature;
    auto finish = [&](bool found) {
        recordHostCall(className, methodName, signature, args, found);
        return found;
    };

    if (!g_vm) {
        logNoJavaVm(className, methodName, signature);
        return finish(false);
    }
    JNIEnv* env = attachedEnv(g_vm);
    if (!env) {
        logDebug("JavaBridge: cannot get a JNI environment for " + what);
        return finish(false);
    }
    jclass cls = env->FindClass(className.c_str());
    if (clearException(env) || !cls) {
        if (cls) env->DeleteLocalRef(cls);
        logDebug("JavaBridge: class " + className + " not found");
        return finish(false);
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName.c_str(), signature.c_str());
    if (clearException(env) || !method) {
        env->DeleteLocalRef(cls);
        logDebug("JavaBridge: static method " + what + " not found");
        return finish(false);
    }
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return finish(true);
}

}  // namespace eng
