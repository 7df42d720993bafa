#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game::encode {

// Standard Base64 (RFC 4648 alphabet, '=' fill) on one line.
std::string encode(std::string_view data);

// A number is encoded in its decimal text form, as the records' writers expect.
std::string encode(long long number);

// The bytes of a Base64 text; nullopt when the text is not Base64.
std::optional<std::string> decode(std::string_view text);

}  // namespace game::encode
