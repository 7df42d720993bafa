/*
 * Passes text to the engine's Base64 functions; a number becomes decimal text first, so 25 is
 * encoded as two characters.
 */
#include "game/utilities/encode.h"

#include "engine/files/base64.h"

namespace game::encode {

std::string encode(std::string_view data) {
    return engine::base64Encode(data);
}

std::string encode(long long number) {
    return engine::base64Encode(std::to_string(number));
}

std::optional<std::string> decode(std::string_view text) {
    return engine::base64Decode(text);
}

}  // namespace game::encode
