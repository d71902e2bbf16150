// Fuzz target for the settings file parser: any input decodes or is refused without a fault, and
// whatever decodes survives encoding and decoding again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/storage/SettingsFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<eng::SettingsValues> values = eng::decodeSettings(text);
    if (!values) return 0;
    std::optional<eng::SettingsValues> again = eng::decodeSettings(eng::encodeSettings(*values));
    if (!again || *again != *values) std::abort();
    return 0;
}
