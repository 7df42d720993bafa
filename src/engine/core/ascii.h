#pragma once

#include <string>
#include <string_view>

namespace engine {

// Lower case for the ASCII letters only: file names, URL schemes and hosts, key names. Leaves
// every other byte (UTF-8 included) as it is, whatever the locale.
inline std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace engine
