/*
 * Renders text as white pixels whose alpha is the glyph coverage, borrowing other faces for
 * characters the named font lacks. renderText() decodes the text and picks a face for each
 * character. If the named face serves for all, SDL_ttf does the layout; otherwise each paragraph
 * is wrapped into lines, each line is split into runs of one face, and the runs are drawn on a
 * shared baseline. The character and face vectors run in parallel and must be cut at the same
 * indexes.
 */
#include "engine/text/text_render.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "engine/display/text.h"
#include "engine/text/fonts.h"

namespace engine {

namespace {

// Decodes UTF-8; a byte that starts no valid character stands for itself (as U+FFFD).
std::vector<char32_t> decode(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length, 0 meaning it cannot start a character. For C3
        // A9, C3 >> 5 is 6, so the length is 2; the value starts as 3, and adding the low six bits
        // of A9 gives E9.
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        bool ok = n > 0 && i + static_cast<size_t>(n) <= s.size();
        for (int k = 1; ok && k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so a valid character right after a bad byte survives. A
            // three-byte character cut to E2 82 gives two U+FFFD.
            ++i;
        } else {
            out.push_back(cp);
            i += static_cast<size_t>(n);
        }
    }
    return out;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For U+20AC the three bytes come out as E2, 82 and AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool provides(TTF_Font* font, char32_t cp) {
    return TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)) != 0;
}

bool isSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000;
}

// Scripts written without spaces between words: a line may break between any two characters.
bool breaksAnywhere(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

// A stretch of one line drawn with one face.
struct Run {
    TTF_Font* font = nullptr;
    std::string text;
};

struct Line {
    std::vector<Run> runs;
    int width = 0;
};

int runWidth(const Run& run) {
    int w = 0, h = 0;
    // A run that is empty or cannot be measured counts as zero wide.
    if (run.text.empty() || TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) != 0) return 0;
    return w;
}

void measure(Line& line) {
    line.width = 0;
    for (const Run& run : line.runs) line.width += runWidth(run);
}

// The characters [from, to) of a paragraph as runs of their faces.
Line lineOf(const std::vector<char32_t>& cps, const std::vector<TTF_Font*>& faces, size_t from,
            size_t to) {
    Line line;
    for (size_t i = from; i < to; ++i) {
        // A new run starts wherever the face changes. An empty range gives a line without runs and
        // of width 0.
        if (line.runs.empty() || line.runs.back().font != faces[i])
            line.runs.push_back({faces[i], {}});
        encode(cps[i], line.runs.back().text);
    }
    measure(line);
    return line;
}

// Lines of one paragraph, broken greedily at spaces (dropped at the break) and between
// characters of scripts without spaces; a word longer than the width stands alone.
void wrapParagraph(const std::vector<char32_t>& cps, const std::vector<TTF_Font*>& faces,
                   int wrapWidth, std::vector<Line>& lines) {
    // An empty paragraph still adds a line, so blank lines keep their height.
    if (wrapWidth <= 0 || cps.empty()) {
        lines.push_back(lineOf(cps, faces, 0, cps.size()));
        return;
    }
    size_t start = 0;
    while (start < cps.size()) {
        // While lastBreak equals start, no place to break has been found on this line.
        size_t lastBreak = start;  // a line may end before this character
        size_t end = start;
        while (end < cps.size()) {
            const size_t next = end + 1;
            // The whole stretch is measured anew each time, as widths in one face need not simply
            // add up. At least one character is taken even if it is too wide; otherwise the outer
            // loop would never move on.
            if (lineOf(cps, faces, start, next).width > wrapWidth && end > start) break;
            end = next;
            if (end < cps.size() && (isSpace(cps[end]) || breaksAnywhere(cps[end]) ||
                                     breaksAnywhere(cps[end - 1])))
                lastBreak = end;
        }
        // If eight characters of "hello world" fit, end is 8 and lastBreak 5, so the line is
        // "hello" and the next starts at "world" once the space is skipped. Without a break, the
        // line ends in mid-word after the last character that fits.
        if (end < cps.size() && lastBreak > start) end = lastBreak;
        size_t trimmed = end;
        while (trimmed > start && isSpace(cps[trimmed - 1])) --trimmed;
        lines.push_back(lineOf(cps, faces, start, trimmed));
        start = end;
        while (start < cps.size() && isSpace(cps[start])) ++start;
    }
}

// Draws white src over dst at (x, y), adding coverage.
void addCoverage(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    // Both surfaces are read as 32-bit pixels with alpha in the top byte, so src is converted and
    // dst must already be ARGB8888.
    SurfacePtr argb(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb || SDL_LockSurface(dst) != 0) return;
    for (int sy = 0; sy < argb->h; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst->h) continue;
        // The pitch is in bytes, so the row is found through a byte pointer before the cast to
        // pixels.
        const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                           sy * argb->pitch);
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch);
        for (int sx = 0; sx < argb->w; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst->w) continue;
            const uint32_t sa = in[sx] >> 24, da = out[dx] >> 24;
            // Overlapping coverage builds up without passing 255: 128 over 128 gives 128 + 128 *
            // 127 / 255 = 191.
            const uint32_t a = sa + da * (255 - sa) / 255;
            out[dx] = (a << 24) | 0x00FFFFFFu;
        }
    }
    SDL_UnlockSurface(dst);
}

}  // namespace

SurfacePtr renderText(FontLibrary& fonts, const std::string& fontName, int pixelSize,
                      const std::string& text, int wrapWidth, TextAlign align) {
    TTF_Font* primary = fonts.font(fontName, pixelSize);
    if (!primary || text.empty()) return nullptr;
    const std::vector<char32_t> cps = decode(text);
    std::vector<TTF_Font*> faces(cps.size(), primary);
    bool mixed = false;
    for (size_t i = 0; i < cps.size(); ++i) {
        const char32_t cp = cps[i];
        // Line feeds and spaces keep the named face, so a missing space glyph alone never forces
        // the mixed path.
        if (cp == '\n' || isSpace(cp) || provides(primary, cp)) continue;
        // If no other face has the character, it stays with the named one, which draws its own
        // missing-glyph mark.
        if (TTF_Font* other = fonts.fallbackFont(cp, pixelSize)) {
            faces[i] = other;
            mixed = true;
        }
    }
    const SDL_Color white{255, 255, 255, 255};
    if (!mixed) {
        // Every character is in the named face: SDL_ttf lays it out itself.
        TTF_SetFontWrappedAlign(primary, align == TextAlign::center  ? TTF_WRAPPED_ALIGN_CENTER
                                         : align == TextAlign::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                     : TTF_WRAPPED_ALIGN_LEFT);
        // SDL_ttf breaks only at line feeds when the width is 0, so negative widths are raised to
        // that. The alignment is state kept in the shared font, so it is set before every such
        // call.
        return SurfacePtr(TTF_RenderUTF8_Blended_Wrapped(primary, text.c_str(), white,
                                                         std::max(0, wrapWidth)));
    }

    std::vector<Line> lines;
    size_t from = 0;
    // The loop goes one past the end to emit the last paragraph; "a\n" therefore gives "a" and an
    // empty line.
    for (size_t i = 0; i <= cps.size(); ++i) {
        if (i < cps.size() && cps[i] != '\n') continue;
        wrapParagraph({cps.begin() + static_cast<long>(from), cps.begin() + static_cast<long>(i)},
                      {faces.begin() + static_cast<long>(from), faces.begin() + static_cast<long>(i)},
                      wrapWidth, lines);
        from = i + 1;
    }
    // One baseline for every face of a line: the tallest ascent and descent of the faces used.
    int ascent = TTF_FontAscent(primary), descent = -TTF_FontDescent(primary);
    for (const Line& line : lines)
        for (const Run& run : line.runs) {
            ascent = std::max(ascent, TTF_FontAscent(run.font));
            // SDL_ttf reports the descent as a negative number, hence the sign change.
            descent = std::max(descent, -TTF_FontDescent(run.font));
        }
    // All lines share one height. With ascents 20 and 24, descents 5 and 6 and a line skip of 28,
    // it is 24 + 6 = 30.
    const int lineHeight = std::max(ascent + descent, TTF_FontLineSkip(primary));
    // Starting at 1 keeps the surface from having zero width when every line measures 0.
    int width = 1;
    for (const Line& line : lines) width = std::max(width, line.width);
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, width, lineHeight * static_cast<int>(lines.size()),
                                                  32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return nullptr;
    SDL_FillRect(out.get(), nullptr, 0x00FFFFFFu);
    int top = 0;
    for (const Line& line : lines) {
        // Lines are aligned within the widest line, not within wrapWidth: at width 100, a line of
        // 60 starts at 20 when centred and at 40 when right-aligned.
        int x = align == TextAlign::center  ? (width - line.width) / 2
                : align == TextAlign::right ? width - line.width
                                            : 0;
        for (const Run& run : line.runs) {
            if (!run.text.empty()) {
                SurfacePtr piece(TTF_RenderUTF8_Blended(run.font, run.text.c_str(), white));
                // The shift puts all faces on one baseline: with a common ascent of 24, a face
                // whose own ascent is 20 is drawn 4 pixels lower.
                if (piece) addCoverage(piece.get(), out.get(), x, top + ascent - TTF_FontAscent(run.font));
            }
            // The position advances even if a piece could not be drawn, so later runs stay where
            // they were measured.
            x += runWidth(run);
        }
        top += lineHeight;
    }
    return out;
}

}  // namespace engine
