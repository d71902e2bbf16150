// The desktop host's command line: --device, --lang, --data, --assets, --seed, --headless, --script,
// --events. Bad input is reported before anything is written.
#pragma once

#include <string>
#include <vector>

#include "engine/host/Host.h"

struct DesktopConfig {
    eng::HostOptions options;
    bool headless = false;  // frames in memory, no window
    std::string script;     // "" none, "-" standard input
};

// Fills `config` from the arguments and the environment; false with `error` on bad input.
bool parseFlags(int argc, char** argv, DesktopConfig& config, std::string& error);
// Makes the data folder when it is missing, listing in `created` the folders it made; false with
// `error` when it cannot, and then nothing it made is left.
bool prepareFolders(const DesktopConfig& config, std::string& error, std::vector<std::string>& created);
// Removes the folders prepareFolders made (a start that failed after them leaves nothing behind).
void removeFolders(std::vector<std::string>& created);

extern const char* const kUsage;
