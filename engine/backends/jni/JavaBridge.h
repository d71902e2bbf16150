// Lookup of static Java methods through JNI, for hosts that reach a Java VM (Android, tests that
// start a VM); without a VM every lookup fails cleanly and is logged once per method. Each request is
// recorded in the event log (kind "host").
#pragma once

#include <string>
#include <vector>

#include <jni.h>

namespace eng {

struct JavaMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
};

class JavaBridge {
public:
    // The VM the engine's thread is attached to (nullptr: none).
    static void setJavaVM(JavaVM* vm);
    static JavaVM* javaVM();

    // Finds a static method of `className` ("com/example/Host"). On success fills `info`; the caller
    // deletes the local class reference after the call. On failure clears the pending Java exception
    // and logs. `args` are the arguments the caller is about to pass, recorded in the event log.
    // The calling thread is attached to the VM when it is not yet.
    static bool getStaticMethodInfo(JavaMethodInfo& info, const std::string& className, const std::string& methodName,
                                    const std::string& signature, const std::vector<double>& args = {});
};

}  // namespace eng
