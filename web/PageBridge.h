// The host bridge in a browser: a call the Android host's Java part would receive becomes an event
// on the page's window, named after the method, with the arguments in detail.args
// ("requestSceneEventFirebase" with [level]). The page decides what to do with it; ours logs it.
#pragma once

#include "engine/platform/HostBridge.h"

class PageBridge : public eng::HostBridge {
public:
    bool callStaticVoidMethod(const std::string& className, const std::string& methodName, const std::string& signature,
                              std::initializer_list<int> args) override;
};
