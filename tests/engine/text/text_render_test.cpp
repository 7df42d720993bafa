// Text in faces that lack some of its characters: each missing one is drawn by a face that has
// it, on the same line, so a Chinese or Russian name never shows as empty boxes.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/display/text.h"
#include "engine/text/fonts.h"
#include "engine/text/text_render.h"

namespace {

// Coverage of each column, so two pictures of the same size can be told apart.
std::vector<int> columns(SDL_Surface* s) {
    std::vector<int> out(static_cast<size_t>(s->w), 0);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            out[static_cast<size_t>(x)] +=
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                  y * s->pitch)[x] >>
                24;
    SDL_UnlockSurface(s);
    return out;
}

TEST(TextFallback, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
    engine::FontLibrary fonts;
    // Bebas Neue has neither Han nor Cyrillic: without a fallback both draw the same empty box.
    const std::string face = "Bebas Neue";
    if (fonts.resolve(face).filename().string().find("Bebas") == std::string::npos)
        GTEST_SKIP() << "Bebas Neue is not installed";
    ASSERT_NE(fonts.fallbackFont(U'\u661F', 40), nullptr) << "no installed font has CJK";
    auto star = engine::renderText(fonts, face, 40, "\u661F", 0, engine::TextAlign::left);
    auto sky = engine::renderText(fonts, face, 40, "\u7A7A", 0, engine::TextAlign::left);
    ASSERT_TRUE(star && sky);
    EXPECT_NE(columns(star.get()), columns(sky.get())) << "two different glyphs, not two boxes";

    // Mixed with Latin: one line as tall as the taller face, as wide as both parts.
    auto latin = engine::renderText(fonts, face, 40, "LUNA", 0, engine::TextAlign::left);
    auto mixed = engine::renderText(fonts, face, 40, "LUNA \u661F\u7A7A \u041B\u0443\u043D\u0430", 0,
                                    engine::TextAlign::left);
    ASSERT_TRUE(latin && mixed);
    EXPECT_GT(mixed->w, latin->w + star->w + sky->w);
    EXPECT_LT(mixed->h, 2 * latin->h) << "one line";

    // Wrapped to a width, every line keeps within it; Han text breaks between characters.
    auto wrapped = engine::renderText(
        fonts, face, 40, "\u661F\u7A7A\u661F\u7A7A\u661F\u7A7A\u661F\u7A7A\u661F\u7A7A", 120,
        engine::TextAlign::center);
    ASSERT_TRUE(wrapped);
    EXPECT_LE(wrapped->w, 120);
    EXPECT_GE(wrapped->h, 3 * mixed->h - 4) << "ten characters of 40 px in lines of 120";
}

TEST(TextFallback, TextsWithoutAFontUseTheOneTheGameSets) {
    engine::FontLibrary fonts;
    const auto bebas = fonts.resolve("Bebas Neue");
    fonts.setDefaultFont("Bebas Neue");
    EXPECT_EQ(fonts.resolve(""), bebas);
    EXPECT_EQ(fonts.resolve("No Such Face 12345"), bebas) << "a missing face falls back to it";
}

}  // namespace
