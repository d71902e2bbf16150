// The host bridge over JNI: each call looks up the static method on the attached Java VM, calls it
// on this thread and releases the class reference; an exception the host method throws is cleared,
// so nothing stays pending for the next JNI call.
#pragma once

#include "engine/platform/HostBridge.h"

namespace eng {

class JniHostBridge : public HostBridge {
public:
    bool callStaticVoidMethod(const std::string& className, const std::string& methodName, const std::string& signature,
                              std::initializer_list<int> args) override;
};

}  // namespace eng
