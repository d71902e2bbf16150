// The native entry: called once by the host when it loads the game.
#pragma once

void nativeEntry();
