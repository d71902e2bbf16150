// The native entry: one line in the Android log, then the one application object, kept by the engine
// the host made.
#include "app/NativeEntry.h"

#include "app/GameApp.h"
#include "engine/base/Log.h"
#include "engine/runtime/Engine.h"

void nativeEntry() {
    eng::logTagged("main", "Brasslo native entry: creating the application");
    eng::Engine::current().keep<GameApp>([] { return new GameApp; });
}
