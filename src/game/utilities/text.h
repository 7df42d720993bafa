#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game::utility {

// A piece of text by byte positions counted from 1; stop defaults to the length.
// start <= 0 gives the last |start| bytes; a negative stop cuts |stop| bytes off the end.
std::string substr(std::string_view text, int start, std::optional<int> stop = std::nullopt);

// haystack with every occurrence of needle replaced; an empty needle changes nothing.
std::string str_replace(std::string_view needle, std::string_view replace,
                        std::string_view haystack);

// Form encoding: LF becomes CR LF, every byte but ASCII letters, digits and space becomes
// %XX (upper-case hex), then spaces become '+'. (A caller with no text has nothing to encode.)
std::string urlencode(std::string_view text);
std::string escape(std::string_view text);

}  // namespace game::utility
