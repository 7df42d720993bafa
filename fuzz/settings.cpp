// The settings file (--settings): a JSON object of setting name -> text, applied over the
// defaults, then described for the diagnostics and its secret values listed for the log's masking,
// as start-up does with it.
#include "game/app/settings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = fuzz::scratchDir() / "settings.json";
    fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    game::Settings settings;
    settings.applyFile(path);
    settings.describe();
    settings.secretValues();
    return 0;
}
