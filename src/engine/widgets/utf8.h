#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers for text entry: positions count characters (code points), cuts never split
// one. Bytes that are not valid UTF-8 count as one character each, so any input is safe.
namespace engine::utf8 {

// The number of bytes of the character that starts at text[at] (1 for an invalid byte).
size_t sequenceLength(std::string_view text, size_t at);
// The number of characters.
size_t length(std::string_view text);
// The byte offset of character index (the size of the text past the last one).
size_t offset(std::string_view text, size_t index);
// At most maxBytes bytes of the text, ending on a whole character.
std::string cutBytes(std::string_view text, size_t maxBytes);
// The characters [from, from + count) as text.
std::string slice(std::string_view text, size_t from, size_t count);
// The text with every byte that does not belong to a valid character replaced by U+FFFD.
std::string repaired(std::string_view text);

}  // namespace engine::utf8
