#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/utilities/rgb.h"

namespace game::colors {

// A colour of the table: components 0..255.
struct Rgb8 {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

struct NamedColor {
    std::string_view name;
    Rgb8 rgb;
};

// The 147 CSS3 / SVG 1.1 colour keywords (both "gray" and "grey" spellings), sorted by name.
std::span<const NamedColor> colorTable();

// The table entry for a name; names are matched exactly (lower case, as in the table).
// nullopt for a name outside the table.
std::optional<Rgb8> colorByName(std::string_view name);

// True when name is one of the 147 keywords. Data files (payline colours) are validated with it.
bool isColorName(std::string_view name);

// The named colour as three fractions (component / 255). Callers must pass a table name;
// for any other name the result is black, so a bad name is visible rather than a crash.
Rgb newColor(std::string_view name);

}  // namespace game::colors
