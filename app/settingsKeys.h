// The keys of the stored settings, one name for each: what the game keeps between launches.
#pragma once

namespace settingsKey {
inline constexpr const char* firstStart = "firstStart";              // the first-start defaults are written
inline constexpr const char* kor = "kor";                            // Korean (true) or English
inline constexpr const char* sound = "sound";                        // cues play
inline constexpr const char* gameCount = "gameCount";                // story-stage set-ups, paces interstitials
inline constexpr const char* tutorial = "tutorial";                  // the drag tutorial was shown
inline constexpr const char* puzzleSceneIdx = "puzzleSceneIdx";      // the picture last opened
inline constexpr const char* puzzleDifficulty = "puzzleDifficulty";  // 0 easy, 1 normal, 2 hard

// The progress marks (app/progressMarks.h), kept beside the keys above: integer bit sets.
inline constexpr const char* doneStory = "doneStory";                  // bit n - 1: stage n; bit 6: the ending
inline constexpr const char* donePictureEasy = "donePictureEasy";      // bit n - 1: picture n at Easy
inline constexpr const char* donePictureNormal = "donePictureNormal";  // at Normal
inline constexpr const char* donePictureHard = "donePictureHard";      // at Hard
}  // namespace settingsKey
