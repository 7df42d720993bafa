#pragma once

#include <string>

#include "engine/render/texture.h"

namespace engine {

class FontLibrary;
enum class TextAlign;

// The picture of a text, white on transparent: the named font where it has the glyphs, and for
// every character it lacks (a Chinese name in a Latin display face, say) a fallback face that
// has it, sitting on the same baseline. wrapWidth > 0 wraps lines at spaces, and between CJK
// characters, to that width; lines follow the alignment. Null for an empty text or when no font
// opens.
SurfacePtr renderText(FontLibrary& fonts, const std::string& font, int pixelSize,
                      const std::string& text, int wrapWidth, TextAlign align);

}  // namespace engine
