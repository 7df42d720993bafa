#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The entries of a machine's buttons.json. The HUD (hud.h) turns them into push buttons over
// the machine's button sheet and handles their taps.
namespace game::core::buttons {

using Json = nlohmann::ordered_json;

struct Entry {
    std::string id;
    double x = 0;
    double y = 0;  // the button's centre
    std::string defaultImage;
    std::string overImage;  // shown while pressed
};

// The entries to create, in file order (object members or array items). An entry without `x`
// or `y`, or whose `enabled` is not true, is skipped; one that cannot be built (no text `id`,
// `defaultImage` or `overImage`, or no object at all) ends the read with `failed` set, keeping
// the entries before it. A file that is no collection fails at once.
struct Read {
    std::vector<Entry> entries;
    bool failed = false;
};
Read readEntries(const Json& file);

}  // namespace game::core::buttons
