// Encoding and strict decoding of the settings file.
#include "engine/storage/SettingsFormat.h"

#include <climits>
#include <cmath>

#include "engine/base/Json.h"

namespace eng {

namespace {

// Returning the empty result from here lets each rejection in decodeSettings be a single return; a
// null `why` simply drops the reason.
std::optional<SettingsValues> fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<SettingsValues> decodeSettings(const std::string& text, std::string* why) {
    if (text.size() > kMaxSettingsFileSize) return fail(why, "file too large");
    std::optional<Json> root = Json::parse(text);
    if (!root) return fail(why, "not valid JSON");
    if (root->type() != Json::Type::Object) return fail(why, "not a JSON object");
    SettingsValues values;
    for (const auto& [key, value] : root->fields()) {
        if (value.type() == Json::Type::Bool) {
            values[key] = value.asBool();
        } else if (value.type() == Json::Type::Number) {
            double n = value.asNumber();
            // These tests come before the cast because converting an out-of-range double to int is
            // undefined. 3.0 passes and is stored as 3, 2.5 fails the floor test, and 2147483648
            // is one above INT_MAX and fails.
            if (!std::isfinite(n) || std::floor(n) != n || n < INT_MIN || n > INT_MAX)
                return fail(why, "\"" + key + "\" is not a 32-bit integer");
            values[key] = static_cast<int>(n);
        } else {
            return fail(why, "\"" + key + "\" is neither a boolean nor an integer");
        }
    }
    return values;
}

std::string encodeSettings(const SettingsValues& values) {
    Json root = Json::object();
    for (const auto& [key, value] : values) {
        // A bool has to stay a JSON boolean: decodeSettings picks the stored type from the JSON
        // type, and Settings::getBool returns its fallback for a key holding an int.
        if (const bool* b = std::get_if<bool>(&value)) root.set(key, Json(*b));
        else root.set(key, Json(std::get<int>(value)));
    }
    return root.dump() + "\n";
}

}  // namespace eng
