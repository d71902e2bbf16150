// brasslo: the desktop build of the game. Plays the Android host's part: the native entry, the
// application's launch, touches, ticks, background and foreground, and the device's language.
#include <cstdio>
#include <memory>

#include "app/NativeEntry.h"
#include "desktop/Flags.h"
#include "engine/base/Printable.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/WindowHost.h"
#ifdef BRASSLO_WITH_JNI
#include "engine/backends/jni/JniHostBridge.h"
#endif

int main(int argc, char** argv) {
    DesktopConfig config;
    std::string error;
    std::vector<std::string> created;
    if (!parseFlags(argc, argv, config, error) || !prepareFolders(config, error, created)) {
        std::fprintf(stderr, "brasslo: %s\n%s", eng::printable(error).c_str(), kUsage);
        return 2;
    }
#ifdef BRASSLO_WITH_JNI
    eng::JniHostBridge java;
    config.options.hostBridge = &java;
#endif
    std::unique_ptr<eng::Host> made;
    if (config.headless) made = std::make_unique<eng::HeadlessHost>(config.options);
    else made = std::make_unique<eng::WindowHost>(config.options);
    eng::Host& host = *made;
    if (!host.start()) {
        std::fprintf(stderr, "brasslo: %s\n", eng::printable(host.error()).c_str());
        removeFolders(created);
        return 2;
    }
    nativeEntry();
    if (!host.launch()) {
        std::fprintf(stderr, "brasslo: %s\n", eng::printable(host.error()).c_str());
        return 1;
    }
    int status = config.script.empty() ? 0 : host.runScript(config.script);
    if (status == 0 && !host.quitRequested()) status = host.loop();
    return host.finish(status);
}
