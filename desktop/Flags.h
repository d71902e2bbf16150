// The desktop host's command line: --device, --lang, --data, --assets, --seed, --headless, --script,
// --events. Bad input is reported before anything is written.
#pragma once

#include <string>

#include "engine/backends/sdl/Host.h"

struct DesktopConfig {
    eng::HostOptions options;
    std::string script;  // "" none, "-" standard input
};

// Fills `config` from the arguments and the environment; false with `error` on bad input.
bool parseFlags(int argc, char** argv, DesktopConfig& config, std::string& error);
// Creates the data folder when it is missing; false with `error` when a folder is unusable.
bool prepareFolders(const DesktopConfig& config, std::string& error);

extern const char* const kUsage;
