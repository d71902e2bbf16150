// Host calls as page events.
#include "web/PageBridge.h"

#include <emscripten.h>

#include <vector>

bool PageBridge::callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                      const std::string& signature, std::initializer_list<int> args) {
    const std::vector<int> values(args);
    eng::recordHostCall(className, methodName, signature, std::vector<double>(values.begin(), values.end()), true);
    // HEAP32 is indexed in 4-byte elements, so the byte address is shifted right by 2: address
    // 1024 is element 256. Listeners run before dispatchEvent returns.
    EM_ASM(
        {
            var args = [];
            for (var i = 0; i < $2; ++i) args.push(HEAP32[($1 >> 2) + i]);
            window.dispatchEvent(new CustomEvent(UTF8ToString($0), {detail : {args : args}}));
        },
        methodName.c_str(), values.data(), static_cast<int>(values.size()));
    // Returned whether or not the page has a listener for the event.
    return true;
}
