// The TrueType font of the game's own labels and button titles, by its path in the asset tree.
#pragma once

inline constexpr const char* gameFont = "fonts/BMJUA_ttf.ttf";
