// Decoded sounds by asset file name, and the voices started from them. Shared by both audio facilities.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Sound;

class SoundBank {
public:
    // The decoded sound, loading it on first use; nullptr (logged once) when missing or undecodable,
    // or when there is no audio device.
    std::shared_ptr<Sound> get(const std::string& file);
    // Plays the file as a voice and remembers it; -1 when nothing plays.
    int play(const std::string& file, bool loop, float volume, float pan);
    // Stops every voice this bank started.
    void stopAll();
    // Forgets decoded sounds and voices.
    void clear();

private:
    std::map<std::string, std::shared_ptr<Sound>> sounds_;
    std::vector<int> voices_;
};

}  // namespace eng
