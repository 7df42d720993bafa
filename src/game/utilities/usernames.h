#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// User names as the screens show them. The record keeps a name exactly as the player typed
// it; what is drawn is made safe for one line of text.
namespace game::utility {

// Broken UTF-8 repaired, control characters as spaces, at most maxChars characters (then an
// ellipsis); the empty name shows as whenEmpty.
std::string shownName(std::string_view name, size_t maxChars = 24,
                      std::string_view whenEmpty = "No Name");

}  // namespace game::utility
