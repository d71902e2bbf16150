// The page's query options, the browser's counterpart of the desktop flags: ?lang=ko|en,
// ?device=phone|tablet|tall|WxH, ?seed=N, ?events=1. A page has no exit status, so a bad value is
// reported in `problems` and the default is used; and the frame the game gets from the viewport.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/Application.h"
#include "engine/base/Types.h"

struct WebOptions {
    std::optional<eng::Size> device;
    std::optional<eng::Language> language;
    std::optional<uint64_t> seed;
    bool events = false;
    std::vector<std::string> problems;  // one line per bad or unknown option, naming what is used instead
};

// `query` is the URL's search part, with or without its leading '?'.
WebOptions parseQuery(std::string_view query);

// The game's frame in pixels. A fixed device frame is used as it is. A portrait viewport (a phone or
// tablet held upright) is the frame itself at the device's pixel ratio, so its shape picks the game's
// layout as a device's screen would. A landscape viewport gets a portrait phone-shaped (9:16) frame
// as tall as the viewport, shown letterboxed.
eng::Size chooseFrame(const std::optional<eng::Size>& device, double cssWidth, double cssHeight, double pixelRatio);

// The browser's language tag ("ko-KR", "en-US") as the device language.
eng::Language languageFromTag(std::string_view tag);
