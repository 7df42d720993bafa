#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// User names as the screens show them. The record keeps a name exactly as the player typed
// it; what is drawn is made safe for one line of text.
namespace game::utility {

// Broken UTF-8 repaired, control characters as spaces, at most maxChars characters (then an
// ellipsis); the empty name shows as whenEmpty.
std::string shownName(std::string_view name, size_t maxChars = 24,
                      std::string_view whenEmpty = "No Name");

// 250 sample player names (mixed case, some with digits, spaces or punctuation), each at most
// 15 bytes. Nothing in the game loads them; they are there for tools and tests.
const std::vector<std::string_view>& sampleUserNames();

}  // namespace game::utility
