// Loading of sounds through the platform's audio device, once per file.
#include "engine/audio/SoundBank.h"

#include "engine/base/Log.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Packages.h"

namespace eng {

std::shared_ptr<Sound> SoundBank::get(const std::string& file) {
    AudioDevice* device = platform().audio;
    if (!device) return nullptr;
    auto it = sounds_.find(file);
    if (it != sounds_.end()) return it->second;
    std::shared_ptr<Sound> sound = device->load(assetPath(file));
    if (!sound && Packages::instance().onItsWay(file)) return nullptr;  // loaded when asked again
    if (!sound) logOnce("audio:" + file, "audio: cannot load \"" + file + "\"");
    sounds_[file] = sound;
    return sound;
}

int SoundBank::play(const std::string& file, bool loop, float volume, float pan) {
    std::shared_ptr<Sound> sound = get(file);
    if (!sound) return -1;
    int voice = platform().audio->play(sound, loop, volume, pan);
    if (voice >= 0) voices_.push_back(voice);
    return voice;
}

void SoundBank::stopAll() {
    if (AudioDevice* device = platform().audio)
        for (int voice : voices_) device->stopVoice(voice);
    voices_.clear();
}

void SoundBank::clear() {
    stopAll();
    sounds_.clear();
}

}  // namespace eng
