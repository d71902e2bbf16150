// The settings file's format: one JSON object of booleans and integers ({"kor": true, "gameCount": 3}).
// Decoding is strict: anything else (bad JSON, another root, a string, a fraction, an integer out of
// range) makes the whole file damaged, so the store can fall back to a good copy.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace eng {

using SettingsValues = std::map<std::string, std::variant<bool, int>>;

// Files larger than this are treated as damaged without being parsed.
inline constexpr size_t kMaxSettingsFileSize = 1 << 20;

// nullopt when `text` is not a valid settings file; `why` (optional) then says what is wrong.
std::optional<SettingsValues> decodeSettings(const std::string& text, std::string* why = nullptr);
std::string encodeSettings(const SettingsValues& values);

}  // namespace eng
