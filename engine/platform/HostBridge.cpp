// The installed host bridge, the logging bridge and the record of host calls.
#include "engine/platform/HostBridge.h"

#include "engine/base/EventSink.h"
#include "engine/base/Log.h"
#include "engine/platform/Platform.h"

namespace eng {

bool LoggingHostBridge::callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                             const std::string& signature, std::initializer_list<int> args) {
    logNoJavaVm(className, methodName, signature);
    recordHostCall(className, methodName, signature, std::vector<double>(args.begin(), args.end()), false);
    return false;
}

HostBridge& hostBridge() {
    static LoggingHostBridge logging;
    HostBridge* installed = platform().hostBridge;
    return installed ? *installed : logging;
}

void recordHostCall(const std::string& className, const std::string& methodName, const std::string& signature,
                    const std::vector<double>& args, bool found) {
    Json argList = Json::array();
    for (double arg : args) argList.push(Json(arg));
    recordEvent(
        "host",
        {{"class", className}, {"method", methodName}, {"signature", signature}, {"args", argList}, {"found", found}});
}

void logNoJavaVm(const std::string& className, const std::string& methodName, const std::string& signature) {
    const std::string what = className + "." + methodName + signature;
    logOnce("java:" + what, "JavaBridge: no Java VM, cannot call " + what);
}

}  // namespace eng
