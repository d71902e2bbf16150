// The way from the game to the host's own code outside the engine: on Android, static methods of the
// host activity's Java part. A host installs its bridge with the platform (the JNI backend where a
// Java VM is reachable); without one, every call goes to a bridge that only logs. Calls never wait
// for or learn an answer beyond whether the method was found. Each request is recorded in the event
// log (kind "host").
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace eng {

class HostBridge {
public:
    virtual ~HostBridge() = default;
    // Calls the static void method `methodName` with `signature` of `className`
    // ("org/example/Host") with `args`; false when it cannot be reached.
    virtual bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                      const std::string& signature, std::initializer_list<int> args) = 0;
};

// Where there is no Java VM (a browser, tests, a desktop build without a JDK): every call fails,
// is logged once per method and recorded.
class LoggingHostBridge : public HostBridge {
public:
    bool callStaticVoidMethod(const std::string& className, const std::string& methodName, const std::string& signature,
                              std::initializer_list<int> args) override;
};

// The platform's bridge, else a logging one.
HostBridge& hostBridge();

// The "host" event of one request: class, method, signature, the arguments and whether it was found.
void recordHostCall(const std::string& className, const std::string& methodName, const std::string& signature,
                    const std::vector<double>& args, bool found);
// The log line of a call that cannot reach a Java VM, once per method.
void logNoJavaVm(const std::string& className, const std::string& methodName, const std::string& signature);

}  // namespace eng
