// The sound cues and the preload of the catalogue.
#include "sound/soundController.h"

#include <string>

#include "app/settingsKeys.h"
#include "engine/audio/Audio.h"
#include "engine/base/Random.h"
#include "engine/storage/Settings.h"

namespace {

// The catalogue in its preload order. The "rock_and_roll" effects load on first use; the Korean
// ending narration and the English stage-five narration are clips.
struct Preload {
    enum Kind { Effect, Music, Clip } kind;
    const char* file;
};
const Preload kCatalogue[] = {
    {Preload::Effect, "sound/op1_k.mp3"},        {Preload::Effect, "sound/op2_k.mp3"},
    {Preload::Effect, "sound/op3_k.mp3"},        {Preload::Effect, "sound/op1_e.mp3"},
    {Preload::Effect, "sound/op2_e.mp3"},        {Preload::Effect, "sound/op3_e.mp3"},
    {Preload::Music, "sound/game_back.mp3"},     {Preload::Music, "sound/back2.mp3"},
    {Preload::Effect, "sound/wrong.mp3"},        {Preload::Effect, "sound/p1_n_k.mp3"},
    {Preload::Effect, "sound/p2_n_k.mp3"},       {Preload::Effect, "sound/p3_n_k.mp3"},
    {Preload::Effect, "sound/p4_n_k.mp3"},       {Preload::Effect, "sound/p5_n_k.mp3"},
    {Preload::Effect, "sound/p6_n_k.mp3"},       {Preload::Effect, "sound/p1_n_e.mp3"},
    {Preload::Effect, "sound/p2_n_e.mp3"},       {Preload::Effect, "sound/p3_n_e.mp3"},
    {Preload::Effect, "sound/p4_n_e.mp3"},       {Preload::Effect, "sound/p6_n_e.mp3"},
    {Preload::Effect, "sound/door.mp3"},         {Preload::Effect, "sound/tada.mp3"},
    {Preload::Effect, "sound/latch_click.mp3"},  {Preload::Effect, "sound/correct_e1.mp3"},
    {Preload::Effect, "sound/correct_e2.mp3"},   {Preload::Effect, "sound/correct_e3.mp3"},
    {Preload::Effect, "sound/correct_e4.mp3"},   {Preload::Effect, "sound/correct_e5.mp3"},
    {Preload::Effect, "sound/correct_e6.mp3"},   {Preload::Effect, "sound/correct_k1.mp3"},
    {Preload::Effect, "sound/correct_k2.mp3"},   {Preload::Effect, "sound/correct_k3.mp3"},
    {Preload::Effect, "sound/start_k.mp3"},      {Preload::Effect, "sound/start_e.mp3"},
    {Preload::Effect, "sound/ending_nar_e.mp3"}, {Preload::Music, "sound/ending.mp3"},
    {Preload::Clip, "sound/meteor.mp3"},         {Preload::Clip, "sound/ending_nar_k.ogg"},
    {Preload::Clip, "sound/p5_n_e.ogg"},
};

bool soundOn() { return eng::Settings::instance().getBool(settingsKey::sound); }

void effect(const std::string& file) { eng::SimpleAudio::instance().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

void clip(const std::string& file) { eng::ClipPlayer::instance().play(file, false, 1.0f); }

void music(const std::string& file) { eng::SimpleAudio::instance().playMusic(file, true); }

// "sound/<stem>_k.mp3" or "sound/<stem>_e.mp3".
std::string languageFile(const std::string& stem, bool korean) {
    return "sound/" + stem + (korean ? "_k.mp3" : "_e.mp3");
}

}  // namespace

bool soundController::readKorean() {
    isKorean = eng::Settings::instance().getBool(settingsKey::kor);
    return isKorean;
}

void soundController::initAudio() {
    auto& simple = eng::SimpleAudio::instance();
    auto& clips = eng::ClipPlayer::instance();
    simple.setMusicVolume(0.5f);
    for (const Preload& item : kCatalogue) {
        switch (item.kind) {
            case Preload::Effect: simple.preloadEffect(item.file); break;
            case Preload::Music: simple.preloadMusic(item.file); break;
            case Preload::Clip: clips.preload(item.file); break;
        }
    }
}

void soundController::splashSound() {
    if (!soundOn()) return;
    const bool korean = readKorean();
    backgroundSoundStop();
    effect(languageFile("start", korean));
}

void soundController::gameOpening(int n) {
    if (!soundOn()) return;
    const bool korean = readKorean();
    if (n < 1 || n > 3) return;
    if (n == 1) clip("sound/meteor.mp3");
    effect(languageFile("op" + std::to_string(n), korean));
}

void soundController::puzzleClick() {
    if (soundOn()) effect("sound/latch_click.mp3");
}

void soundController::puzzleWrong() {
    if (soundOn()) effect("sound/wrong.mp3");
}

void soundController::puzzleCorrect() {
    if (!soundOn()) return;
    if (readKorean()) {
        effect("sound/correct_k" + std::to_string(eng::randomInt(1, 3)) + ".mp3");
    } else {
        effect("sound/correct_e" + std::to_string(eng::randomInt(1, 6)) + ".mp3");
    }
}

void soundController::startGameBackgroundSound() {
    if (soundOn()) music("sound/game_back.mp3");
}

void soundController::startGameBackgroundSound2() {
    if (soundOn()) music("sound/back2.mp3");
}

void soundController::gameEnding() {
    if (!soundOn()) return;
    const bool korean = readKorean();
    music("sound/ending.mp3");
    // The Korean narration is one of the clip player's three clips; the English one is an effect.
    if (korean) {
        clip("sound/ending_nar_k.ogg");
    } else {
        effect("sound/ending_nar_e.mp3");
    }
}

void soundController::doorOpen() {
    if (soundOn()) effect("sound/door.mp3");
}

void soundController::puzzleNaration(int n) {
    if (!soundOn()) return;
    const bool korean = readKorean();
    startGameBackgroundSound();
    if (n < 1 || n > 6) return;
    if (!korean && n == 5) {
        clip("sound/p5_n_e.ogg");
    } else {
        effect(languageFile("p" + std::to_string(n) + "_n", korean));
    }
}

void soundController::popUp() {
    if (soundOn()) effect("sound/tada.mp3");
}

void soundController::letsrock() {
    if (soundOn()) effect(languageFile("rock_and_roll", readKorean()));
}

void soundController::soundStop() {
    eng::SimpleAudio::instance().stopAllEffects();
    eng::ClipPlayer::instance().stopAll();
}

void soundController::backgroundSoundStop() { eng::SimpleAudio::instance().stopMusic(); }

void soundController::backgroundSoundPause() { eng::SimpleAudio::instance().pauseMusic(); }

void soundController::backgroundSoundResume() { eng::SimpleAudio::instance().restartMusic(); }
