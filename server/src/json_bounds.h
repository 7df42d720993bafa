#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvanti::server {

// Deepest nesting of arrays and objects the server reads; the game's records need a handful.
constexpr int kJsonDepth = 64;
// Largest JSON text read back from the database (what was stored under any --max-body).
constexpr size_t kStoredJsonBytes = 16u << 20;

// True when no array or object in the text lies deeper than max_depth (strings are skipped).
bool json_depth_within(std::string_view text, int max_depth);

// JSON from outside or from the database, refused (a discarded value) when it is not valid, is
// nested deeper than max_depth or is longer than max_bytes. The depth is checked before the
// parse, so nothing that walks the tree afterwards (dump, compare, destroy) can run out of stack.
nlohmann::json parse_bounded(std::string_view text, int max_depth = kJsonDepth,
                             size_t max_bytes = kStoredJsonBytes);

}  // namespace orvanti::server
