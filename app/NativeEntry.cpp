// The native entry: one line in the Android log, then the one application object for the process.
#include "app/NativeEntry.h"

#include "app/GameApp.h"
#include "engine/base/Log.h"

void nativeEntry() {
    eng::logTagged("main", "Brasslo native entry: creating the application");
    new GameApp;
}
