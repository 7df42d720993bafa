#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanti::server {

// Standard Base64 (RFC 4648 alphabet, "=" padding). Decoding is strict: the length must be a
// multiple of four, only alphabet characters may appear before the padding, and the padding
// bits must be zero. Anything else yields no value.
std::optional<std::string> base64_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);

}  // namespace orvanti::server
