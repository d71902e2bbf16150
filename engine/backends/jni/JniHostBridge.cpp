// Static void calls into the Java VM.
#include "engine/backends/jni/JniHostBridge.h"

#include <vector>

#include "engine/backends/jni/JavaBridge.h"

namespace eng {

bool JniHostBridge::callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                         const std::string& signature, std::initializer_list<int> args) {
    JavaMethodInfo info;
    std::vector<double> recorded(args.begin(), args.end());
    if (!JavaBridge::getStaticMethodInfo(info, className, methodName, signature, recorded)) return false;
    std::vector<jvalue> values;
    for (int arg : args) {
        jvalue value{};
        value.i = jint(arg);
        values.push_back(value);
    }
    info.env->CallStaticVoidMethodA(info.classID, info.methodID, values.data());
    if (info.env->ExceptionCheck()) info.env->ExceptionClear();
    info.env->DeleteLocalRef(info.classID);
    return true;
}

}  // namespace eng
