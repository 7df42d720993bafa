#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Standard Base64 (RFC 4648, section 4) with '=' padding.
std::string base64Encode(std::string_view bytes);

// Decodes standard Base64. Line breaks and other whitespace are skipped; a missing final
// padding is accepted. Returns nullopt for any other character or a truncated quantum.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace engine
