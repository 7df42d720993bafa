// What the loop draws: frames that look unchanged are left out, decorations redraw at a lower
// rate, and draws gather into few batches without changing the picture.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/render/renderer.h"
#include "engine/render/pixels.h"
#include "engine/render/texture_cache.h"
#include "engine/testing/test_app.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"

namespace {

using engine::Color;

TEST(Frames, OnlyAChangedPictureIsDrawnAgain) {
    engine::TestApp t(
        engine::TestApp::Options{.drawEveryFrame = true, .skipUnchangedFrames = true});
    auto& d = t->display();
    auto box = d.newRect(nullptr, 100, 100, 50, 50);
    d.newText(nullptr, {.text = "Still", .fontSize = 30, .x = 360, .y = 600});
    t.frames(30);
    EXPECT_EQ(t->framesDrawn(), 1);  // the first frame, then nothing moved

    box->x += 1;  // any change of what is seen: a move, a colour, a text, a hidden object
    t.frames(1);
    EXPECT_EQ(t->framesDrawn(), 2);
    box->setFillColor({1, 0, 0, 1});
    t.frames(1);
    box->isVisible = false;
    t.frames(1);
    EXPECT_EQ(t->framesDrawn(), 4);
    box->x += 50;  // invisible: nothing to see changed
    t.frames(5);
    EXPECT_EQ(t->framesDrawn(), 4);
    EXPECT_FALSE(t->lastFrame().drawn);

    // An idle decoration that moves every frame redraws at the decoration rate only...
    auto twinkle = d.newCircle(nullptr, 500, 300, 10);
    twinkle->isDecoration = true;
    const int64_t before = t->framesDrawn();
    for (int i = 0; i < 60; ++i) {
        twinkle->alpha = 0.2f + static_cast<float>(i) / 100;
        t.frames(1);
    }
    const int64_t decorationFrames = t->framesDrawn() - before;
    EXPECT_GE(decorationFrames, 13);
    EXPECT_LE(decorationFrames, 17);
    // ...but at the full rate while anything else moves.
    const int64_t moving = t->framesDrawn();
    for (int i = 0; i < 30; ++i) {
        twinkle->alpha = 0.2f + static_cast<float>(i) / 100;
        box->isVisible = true;
        box->x += 1;
        t.frames(1);
    }
    EXPECT_EQ(t->framesDrawn() - moving, 30);
}

// A tween marked as a decoration's makes its target an idle decoration while it runs: a throb
// that repeats at rest redraws at the decoration rate, and the object is plain again once the
// tween is cancelled.
TEST(Frames, ATweenOfAnIdleOrnamentRedrawsAtTheDecorationRate) {
    engine::TestApp t(
        engine::TestApp::Options{.drawEveryFrame = true, .skipUnchangedFrames = true});
    auto& d = t->display();
    auto icon = d.newRect(nullptr, 300, 300, 80, 80);
    t.frames(2);
    auto throb = t->tweens().to(icon, engine::TweenProps{}.scale(1.2f),
                                {.timeMs = 500, .iterations = 0, .decoration = true});
    int64_t before = t->framesDrawn();
    t.frames(60);
    EXPECT_GE(t->framesDrawn() - before, 13);
    EXPECT_LE(t->framesDrawn() - before, 17);
    EXPECT_TRUE(icon->drawsAsDecoration());

    throb.cancel();
    t.frames(1);
    EXPECT_FALSE(icon->drawsAsDecoration());
    before = t->framesDrawn();
    for (int i = 0; i < 10; ++i) {
        icon->x += 1;
        t.frames(1);
    }
    EXPECT_EQ(t->framesDrawn() - before, 10);
}

// An ornament that beats forever at rest (a 500 ms throb every 1500 ms, as a badge flips) is no
// reason to keep drawing a machine nobody plays: after the rest time its redraws stop, on a
// turn that shows it between beats; a touch or an object that comes or goes wakes it for
// another while, and other changes are drawn as ever.
TEST(Frames, DecorationsComeToRestWhenNothingElseHappens) {
    engine::TestApp t(
        engine::TestApp::Options{.drawEveryFrame = true, .skipUnchangedFrames = true});
    auto& d = t->display();
    auto badge = d.newRect(nullptr, 300, 300, 80, 80);
    auto box = d.newRect(nullptr, 100, 100, 50, 50);
    auto beat = [&] {
        t->tweens().to(badge, engine::TweenProps{.xScale = 0.01f},
                       {.timeMs = 250, .decoration = true, .onComplete = [&] {
                            t->tweens().to(badge, engine::TweenProps{.xScale = 1.0f},
                                           {.timeMs = 250, .decoration = true});
                        }});
    };
    auto beats = t->timers().every(1500, 0, [&](int) { beat(); });
    t.frames(2);
    auto drawnOver = [&](double ms) {
        const int64_t before = t->framesDrawn();
        t.advance(ms);
        return t->framesDrawn() - before;
    };
    EXPECT_GT(drawnOver(9000), 30);  // still beating at the decoration rate
    float lastDrawnScale = 0;
    for (int i = 0; i < 180; ++i) {
        t.frames(1);
        if (t->lastFrame().drawn) lastDrawnScale = badge->xScale;
    }
    EXPECT_TRUE(t->decorationsResting());
    // It stopped with the badge as it stands between beats, not half turned.
    EXPECT_EQ(lastDrawnScale, 1.0f);
    EXPECT_EQ(drawnOver(20000), 0);

    box->x += 5;  // drawn, but nothing to wake the ornaments for
    EXPECT_EQ(drawnOver(1000), 1);
    EXPECT_TRUE(t->decorationsResting());
    std::shared_ptr<engine::DisplayObject> newcomer;
    for (auto wake : {std::function<void()>([&] { newcomer = d.newRect(nullptr, 50, 600, 9, 9); }),
                      std::function<void()>([&] { t.touch(engine::TouchPhase::began, 700, 20); }),
                      std::function<void()>([&] { t.touch(engine::TouchPhase::ended, 700, 20); })}) {
        wake();
        EXPECT_GT(drawnOver(3000), 10);
        EXPECT_FALSE(t->decorationsResting());
        drawnOver(10000);
        EXPECT_EQ(drawnOver(5000), 0);
    }

    // One that never holds still (a steady stream) stops a little later all the same.
    beats.cancel();
    auto spinner = d.newRect(nullptr, 500, 500, 40, 40);
    auto turning = t->tweens().to(spinner, engine::TweenProps{.rotation = 360.0f},
                                  {.timeMs = 1000, .iterations = 0, .decoration = true});
    EXPECT_GT(drawnOver(3000), 30);
    drawnOver(14000);
    EXPECT_EQ(drawnOver(5000), 0);
    turning.cancel();
}

TEST(Frames, DrawsGatherIntoFewBatchesAndKeepTheirOrder) {
    engine::TestApp t(engine::TestApp::Options{.drawEveryFrame = true});
    auto& d = t->display();
    // Shapes and texts side by side: one batch, whatever their order in the tree.
    for (int i = 0; i < 10; ++i) {
        d.newRect(nullptr, 60, 60.0f + i * 120, 80, 80)->setFillColor({0, 0, 1, 1});
        d.newText(nullptr,
                  {.text = std::to_string(i), .fontSize = 40, .x = 300, .y = 60.0f + i * 120});
        auto clip = d.newContainer(nullptr, 100, 60);
        clip->setPosition(500, 30.0f + i * 120);
        d.newRect(clip.get(), 50, 50, 200, 200)->setFillColor({0, 1, 0, 1});  // cut to 100 x 60
    }
    // A text over a rectangle over a text: the order holds.
    d.newText(nullptr, {.text = "MMMM", .fontSize = 80, .x = 360, .y = 1200})
        ->setFillColor({1, 1, 1, 1});
    d.newRect(nullptr, 360, 1200, 60, 60)->setFillColor({1, 0, 0, 1});
    t.frames(1);
    EXPECT_EQ(t->lastFrame().batches, 1);

    const engine::Pixels p = t.capture();
    auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f &&
               std::abs(a.b - b.b) < 0.05f;
    };
    EXPECT_TRUE(near(p.at(60, 60), {0, 0, 1, 1}));
    EXPECT_TRUE(near(p.at(500, 60), {0, 1, 0, 1}));
    EXPECT_TRUE(near(p.at(500, 98), {0, 0, 0, 1})) << "the clip holds";
    EXPECT_TRUE(near(p.at(620, 60), {0, 0, 0, 1})) << "the clip holds";
    EXPECT_TRUE(near(p.at(480, 60), {0, 0, 0, 1})) << "the clip holds";
    EXPECT_TRUE(near(p.at(360, 1200), {1, 0, 0, 1})) << "the later rectangle stays on top";
}

// Small pictures and filtered copies are drawn from the text atlas too: the HUD of a game (its
// plates, icons, a blurred copy, labels) is one batch, and looks as drawn from its own texture.
TEST(Frames, SmallPicturesAndFilteredCopiesShareTheAtlas) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("orvanti-frames-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Pixels plate;
    plate.width = 64;
    plate.height = 32;
    plate.rgba.assign(64 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* q = &plate.rgba[(y * 64 + x) * 4];
            q[x < 32 ? 0 : 2] = 255;  // red left half, blue right half
            q[3] = 255;
        }
    ASSERT_TRUE(plate.savePng(dir / "plate.png"));
    {
        engine::TestApp t(engine::TestApp::Options{.resourceDir = dir, .drawEveryFrame = true});
        auto& d = t->display();
        auto big = d.newImageRect(nullptr, "plate.png", 256, 128);  // scaled up 4 times
        big->setPosition(200, 200);
        d.newText(nullptr, {.text = "Label", .fontSize = 30, .x = 500, .y = 200});
        d.newRect(nullptr, 600, 400, 40, 40)->setFillColor({0, 1, 0, 1});
        auto blurred = d.newImage(nullptr, "plate.png", 200, 600);
        blurred->filter = engine::Filter::blurVertical(8, 128);
        t.frames(1);
        EXPECT_EQ(t->lastFrame().batches, 1);

        const engine::Pixels p = t.capture();
        auto near = [](Color a, Color b) {
            return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f &&
                   std::abs(a.b - b.b) < 0.05f;
        };
        // Edges sample the picture's own border, not its neighbours in the atlas.
        EXPECT_TRUE(near(p.at(73, 137), {1, 0, 0, 1}));
        EXPECT_TRUE(near(p.at(326, 262), {0, 0, 1, 1}));
        EXPECT_TRUE(near(p.at(150, 200), {1, 0, 0, 1}));
        EXPECT_TRUE(near(p.at(250, 200), {0, 0, 1, 1}));
        EXPECT_TRUE(near(p.at(600, 400), {0, 1, 0, 1}));
        EXPECT_TRUE(near(p.at(190, 600), {1, 0, 0, 1}));  // the blurred copy, red part
    }
    std::filesystem::remove_all(dir);
}

// The atlas is only as high as one frame's pictures need: many texts drawn together make it grow
// (and still draw right and in one batch), a text that changes every frame only makes it start
// over, and when a scene has gone it goes back to its first strip.
TEST(Frames, TheAtlasGrowsToWhatAFrameNeedsAndShrinksWhenASceneGoes) {
    engine::TestApp t(engine::TestApp::Options{.drawEveryFrame = true});
    auto& d = t->display();
    engine::TextAtlas& atlas = d.textures().textAtlas();
    const int first = atlas.height();
    auto counter = d.newText(nullptr, {.text = "0", .fontSize = 40, .x = 360, .y = 40});
    for (int i = 1; i <= 400; ++i) {
        counter->setText(std::to_string(i * 7919));
        t.frames(1);
    }
    EXPECT_EQ(atlas.height(), first) << "churn starts over, it does not grow";

    auto words = d.newGroup(nullptr);
    for (int i = 0; i < 60; ++i) {
        auto word = d.newText(words.get(), {.text = "Word " + std::to_string(i),
                                            .fontSize = 64,
                                            .x = 20.0f + (i % 8) * 88,
                                            .y = 100.0f + (i / 8) * 56});
        word->anchorX = word->anchorY = 0;
        word->setFillColor(i % 2 ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
        word->xScale = word->yScale = 0.25f;
    }
    t.frames(3);
    EXPECT_GT(atlas.height(), first);
    const int grown = atlas.height();
    counter->setText("x");
    t.frames(3);
    EXPECT_EQ(atlas.height(), grown);
    EXPECT_EQ(t->lastFrame().batches, 1) << "every text from the one atlas";
    // The first and the last word drawn look as they should after the atlas grew under them.
    const engine::Pixels p = t.capture();
    auto lit = [&](float x0, float y0, Color c) {
        for (int y = static_cast<int>(y0); y < y0 + 16; ++y)
            for (int x = static_cast<int>(x0); x < x0 + 80; ++x) {
                const Color q = p.at(x, y);
                if (std::abs(q.r - c.r) < 0.1f && std::abs(q.b - c.b) < 0.1f && q.g < 0.1f)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(lit(20, 100, {0, 0, 1, 1}));
    EXPECT_TRUE(lit(20 + 3 * 88, 100 + 7 * 56, {1, 0, 0, 1}));

    words->removeSelf();
    d.dropUnused();
    EXPECT_EQ(atlas.height(), first);
    t.frames(1);
    EXPECT_EQ(atlas.height(), first);
}

}  // namespace

namespace {

// Counts how often it is drawn.
class Counted : public engine::DisplayObject {
  public:
    mutable int draws = 0;
    void draw(engine::RenderContext&) const override { ++draws; }
};

// What an opaque object covering the whole screen hides is not drawn; anything that lets it
// show through (transparency, a smaller or clipped or turned cover, a picture with holes) is.
TEST(Frames, WhatAnOpaqueFullScreenCoverHidesIsNotDrawn) {
    engine::TestApp t(engine::TestApp::Options{.drawEveryFrame = true});
    auto& d = t->display();
    auto below = d.adopt(nullptr, std::make_shared<Counted>());
    auto cover = d.newRect(nullptr, 360, 640, 720, 1280);
    cover->setFillColor({0.1f, 0.1f, 0.3f, 1});
    auto above = d.adopt(nullptr, std::make_shared<Counted>());
    auto drawnOnce = [&](const std::shared_ptr<Counted>& c) {
        const int before = c->draws;
        t.frames(1);
        return c->draws - before == 1;
    };
    EXPECT_FALSE(drawnOnce(below)) << "hidden under the cover";
    EXPECT_TRUE(drawnOnce(above));

    struct Case {
        const char* what;
        std::function<void()> change, undo;
    };
    const std::vector<Case> seeThrough = {
        {"translucent", [&] { cover->alpha = 0.99f; }, [&] { cover->alpha = 1; }},
        {"translucent fill", [&] { cover->setFillColor({0.1f, 0.1f, 0.3f, 0.5f}); },
         [&] { cover->setFillColor({0.1f, 0.1f, 0.3f, 1}); }},
        {"smaller", [&] { cover->width = 700; }, [&] { cover->width = 720; }},
        {"turned", [&] { cover->rotation = 1; }, [&] { cover->rotation = 0; }},
        {"added light", [&] { cover->blendMode = engine::BlendMode::add; },
         [&] { cover->blendMode = engine::BlendMode::normal; }},
    };
    for (const Case& c : seeThrough) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(drawnOnce(below));
        c.undo();
        EXPECT_FALSE(drawnOnce(below));
    }
    // Clipped by a container smaller than the screen, it covers only part of it.
    auto box = d.newContainer(nullptr, 720, 600);
    box->insert(cover);
    cover->setPosition(360, 300);
    EXPECT_TRUE(drawnOnce(below));
}

// A backdrop in pieces whose group says they paint its whole box covers like one picture: what
// lies beneath is not drawn, its own pieces and what comes after are; unless it does not reach
// over the screen, is translucent, or does not say so.
TEST(Frames, AGroupThatPaintsItsWholeBoxCoversLikeOnePicture) {
    engine::TestApp t(engine::TestApp::Options{.drawEveryFrame = true});
    auto& d = t->display();
    auto below = d.adopt(nullptr, std::make_shared<Counted>());
    auto backdrop = d.newGroup(nullptr);
    backdrop->paintsItsBox = true;
    // Two halves, and between them a counted piece that stands in for what fills the hole.
    d.newRect(backdrop.get(), 360, 300, 720, 600)->setFillColor({0.2f, 0.1f, 0.4f, 1});
    d.newRect(backdrop.get(), 360, 980, 720, 600)->setFillColor({0.2f, 0.1f, 0.4f, 1});
    auto piece = d.adopt(backdrop.get(), std::make_shared<Counted>());
    auto above = d.adopt(nullptr, std::make_shared<Counted>());
    auto draws = [&] {
        const int b = below->draws, p = piece->draws, a = above->draws;
        t.frames(1);
        return std::array<int, 3>{below->draws - b, piece->draws - p, above->draws - a};
    };
    EXPECT_EQ(draws(), (std::array<int, 3>{0, 1, 1}));

    struct Case {
        const char* what;
        std::function<void()> change, undo;
    };
    const std::vector<Case> seeThrough = {
        {"not said", [&] { backdrop->paintsItsBox = false; },
         [&] { backdrop->paintsItsBox = true; }},
        {"translucent", [&] { backdrop->alpha = 0.5f; }, [&] { backdrop->alpha = 1; }},
        {"short of the screen", [&] { backdrop->y = 10; }, [&] { backdrop->y = 0; }},
    };
    for (const Case& c : seeThrough) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(draws(), (std::array<int, 3>{1, 1, 1}));
        c.undo();
        EXPECT_EQ(draws(), (std::array<int, 3>{0, 1, 1}));
    }
}

// A baked picture draws as what it was made from did, at one texel a unit and at two.
TEST(Frames, ABakedPictureLooksLikeWhatItWasMadeOf) {
    engine::TestApp t(engine::TestApp::Options{.drawEveryFrame = true});
    auto& d = t->display();
    auto strip = std::make_shared<engine::Group>();
    auto ground = d.newRect(strip.get(), 150, 100, 300, 200);
    ground->setFillColor({0.1f, 0.3f, 0.6f, 1});
    auto band = d.newRoundedRect(strip.get(), 150, 60, 260, 60, 12);
    band->fill = engine::LinearGradient{Color::rgb(1, 1, 1, 0.5f), Color::rgb(1, 0.8f, 0, 1), 90};
    d.newText(strip.get(), {.text = "900", .fontSize = 60, .x = 150, .y = 140});

    // The same group drawn live, at the spot the baked picture takes below.
    auto live = d.newGroup(nullptr);
    live->insert(strip);
    live->setPosition(200, 300);
    t.frames(1);
    const engine::Pixels expected = t->capture();
    live->removeSelf();
    for (const float texels : {1.0f, 2.0f}) {
        SCOPED_TRACE(texels);
        const engine::ImageFrame baked = t->renderer().bake(*strip, 300, 200, texels);
        ASSERT_FALSE(baked.missing());
        EXPECT_EQ(baked.texture->width(), static_cast<int>(300 * texels));
        auto picture = std::make_shared<engine::Image>(baked);
        picture->setAnchor(0, 0);
        picture->setPosition(200, 300);
        d.stage().insert(picture);
        t.frames(1);
        const engine::Pixels got = t->capture();
        ASSERT_EQ(got.rgba.size(), expected.rgba.size());
        int far = 0;  // channels off by more than filtering rounds
        for (size_t i = 0; i < got.rgba.size(); ++i)
            far += std::abs(int{got.rgba[i]} - int{expected.rgba[i]}) > (texels == 1 ? 3 : 40);
        EXPECT_LT(far, 200) << "of " << 300 * 200 * 4 << " channels";
        picture->removeSelf();
    }
}

// A picture counts as a cover when every pixel of it is opaque, known once when it is decoded.
TEST(Frames, AnOpaquePictureCoversAndOneWithAHoleDoesNot) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvanti-covers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Pixels p;
    p.width = 720;
    p.height = 1280;
    p.rgba.assign(static_cast<size_t>(720) * 1280 * 4, 200);
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    ASSERT_TRUE(p.savePng(dir / "solid.png"));
    p.rgba[3] = 0;  // one clear pixel
    ASSERT_TRUE(p.savePng(dir / "holed.png"));
    {
        engine::TestApp t(engine::TestApp::Options{.resourceDir = dir, .drawEveryFrame = true});
        auto& d = t->display();
        auto below = d.adopt(nullptr, std::make_shared<Counted>());
        auto solid = d.newImage(nullptr, "solid.png", 360, 640);
        t.frames(1);
        EXPECT_EQ(below->draws, 0);
        solid->removeSelf();
        d.newImage(nullptr, "holed.png", 360, 640);
        t.frames(1);
        EXPECT_EQ(below->draws, 1);
    }
    std::filesystem::remove_all(dir);
}

// Pictures decode on workers from when they are asked for: a picture under an opaque cover
// (the machine under the splash) is uploaded while the frames have time, so the frame that
// first shows it decodes nothing; its size is known at once, from the file's header. A file
// whose header promises a picture it does not hold shows the missing picture's magenta, large
// or small.
TEST(Frames, PicturesDecodeAheadAndTheFrameThatShowsThemDecodesNothing) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvanti-ahead-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto solid = [](int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        engine::Pixels p;
        p.width = w;
        p.height = h;
        p.rgba.resize(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < p.rgba.size(); i += 4) {
            p.rgba[i] = r, p.rgba[i + 1] = g, p.rgba[i + 2] = b;
            p.rgba[i + 3] = 255;
        }
        return p;
    };
    ASSERT_TRUE(solid(720, 1280, 20, 20, 90).savePng(dir / "cover.png"));
    ASSERT_TRUE(solid(720, 1280, 200, 120, 30).savePng(dir / "under.png"));
    // A PNG's first 33 bytes (signature and header) and nothing after them.
    for (const char* name : {"broken-large.png", "broken-small.png"}) {
        const bool large = name == std::string("broken-large.png");
        ASSERT_TRUE(solid(large ? 600 : 40, large ? 600 : 40, 9, 9, 9).savePng(dir / name));
        std::filesystem::resize_file(dir / name, 33);
    }
    {
        engine::TestApp t(engine::TestApp::Options{.resourceDir = dir, .drawEveryFrame = true});
        auto& d = t->display();
        auto under = d.newImage(nullptr, "under.png", 360, 640);
        EXPECT_FLOAT_EQ(under->width, 720);  // known before the pixels are
        EXPECT_FLOAT_EQ(under->height, 1280);
        auto cover = d.newImage(nullptr, "cover.png", 360, 640);
        const auto& texture = under->frame().texture;
        ASSERT_TRUE(texture);
        for (int i = 0; i < 500 && texture->pending(); ++i) {
            t.frames(1);
            ::usleep(2000);
        }
        EXPECT_FALSE(texture->pending()) << "uploaded while hidden";
        cover->removeSelf();
        t.frames(1);
        EXPECT_EQ(t->display().textures().decodedThisTurn(), "");
        const Color seen = t.capture().at(360, 640);
        EXPECT_NEAR(seen.r, 200 / 255.0f, 0.02f);
        EXPECT_NEAR(seen.b, 30 / 255.0f, 0.02f);

        under->removeSelf();
        auto large = d.newImage(nullptr, "broken-large.png", 360, 400);
        auto small = d.newImage(nullptr, "broken-small.png", 360, 1000);
        EXPECT_FLOAT_EQ(large->width, 600);
        EXPECT_FLOAT_EQ(small->width, 40);
        t.frames(1);
        const engine::Pixels shown = t.capture();
        for (const auto& [x, y] : {std::pair{360, 400}, std::pair{360, 1000}}) {
            SCOPED_TRACE(y);
            const Color c = shown.at(x, y);
            EXPECT_GT(c.r, 0.9f);
            EXPECT_LT(c.g, 0.1f);
            EXPECT_GT(c.b, 0.9f);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A screen that keeps its picture (a page's canvas) is drawn only where the frame changed: after
// every kind of change the picture is the one a whole redraw makes, and a small change redraws
// a small part of the screen.
TEST(Frames, RedrawingOnlyWhatChangedGivesTheWholeFramesPicture) {
    engine::TestApp t;
    auto& d = t->display();
    engine::Renderer& renderer = t->renderer();
    renderer.setKeepsPicture(true);
    SDL_Renderer* sdl = renderer.sdl();
    SDL_Texture* screen =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 720, 1280);
    ASSERT_NE(screen, nullptr);
    // One frame onto the kept screen; its pixels and the share of the screen drawn.
    auto drawKept = [&](bool whole, engine::Pixels& p) {
        SDL_SetRenderTarget(sdl, screen);
        renderer.record(d.stage(), engine::Affine{});
        renderer.sendToScreen(whole);
        p.width = 720;
        p.height = 1280;
        p.rgba.assign(static_cast<size_t>(720) * 1280 * 4, 0);
        EXPECT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, p.rgba.data(),
                                       720 * 4),
                  0);
        SDL_SetRenderTarget(sdl, nullptr);
        return renderer.context().lastRedrawnShare();
    };

    auto back = d.newRect(nullptr, 360, 640, 720, 1280);
    back->fill = engine::LinearGradient{Color{0.2f, 0.1f, 0.4f, 1}, Color{0, 0.3f, 0.2f, 1}};
    auto reels = d.newContainer(nullptr, 600, 300);
    reels->setPosition(60, 300);
    std::vector<std::shared_ptr<engine::Rectangle>> cells;
    for (int i = 0; i < 6; ++i) {
        auto cell = d.newRect(reels.get(), 50.0f + i * 100, 100, 80, 160);
        cell->setFillColor({0.9f, 0.2f * i, 0.1f, 1});
        cells.push_back(cell);
    }
    auto veil = d.newRect(nullptr, 360, 450, 500, 100);  // over the reels, half seen through
    veil->setFillColor({1, 1, 1, 0.4f});
    auto label = d.newText(nullptr, {.text = "WIN 0", .fontSize = 40, .x = 360, .y = 900});
    auto badge = d.newCircle(nullptr, 600, 1100, 40);
    badge->setFillColor({0.1f, 0.8f, 0.9f, 1});
    auto star = d.newRect(nullptr, 100, 1100, 60, 60);
    star->setFillColor({1, 1, 0, 1});

    // Many texts drawn once make the atlas grow; when they have gone it shrinks back and the
    // label's picture is placed again from the start.
    auto startAtlasOver = [&](const std::string& labelText) {
        auto words = d.newGroup(nullptr);
        for (int i = 0; i < 150; ++i)
            d.newText(words.get(), {.text = "Word " + std::to_string(i), .fontSize = 64,
                                    .x = 60.0f + (i % 6) * 110, .y = 60.0f + (i / 6) * 8});
        for (int i = 0; i < 3; ++i) t.capture();
        words->removeSelf();
        if (!labelText.empty()) label->setText(labelText);
        d.dropUnused();
    };

    engine::Pixels kept;
    drawKept(true, kept);
    EXPECT_TRUE(kept.rgba == t.capture().rgba);
    EXPECT_EQ(drawKept(false, kept), 0) << "nothing changed: nothing drawn";

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"cells move inside the clip", [&] { for (auto& c : cells) c->y += 37; }},
        {"a cell leaves, under the veil", [&] { cells[2]->removeSelf(); }},
        {"a cell comes", [&] {
             auto c = d.newRect(reels.get(), 250, 80, 80, 160);
             c->setFillColor({0.2f, 0.9f, 0.3f, 1});
         }},
        {"the text changes", [&] { label->setText("WIN 1250"); }},
        {"two far apart things change", [&] {
             star->rotation = 30;
             badge->alpha = 0.5f;
         }},
        {"the order changes", [&] { reels->toFront(); }},
        {"hidden", [&] { veil->isVisible = false; }},
        {"the clip moves", [&] { reels->x -= 20; }},
        {"off the screen", [&] { star->x = -200; }},
        {"the atlas starts over", [&] { startAtlasOver(""); }},
        // The new text's picture goes where the old one's was: same place, other pixels.
        {"the atlas starts over under a text of the same size",
         [&] { startAtlasOver("WIN 5120"); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        drawKept(false, kept);
        const engine::Pixels whole = t.capture();
        ASSERT_EQ(kept.rgba.size(), whole.rgba.size());
        size_t off = 0;
        for (size_t i = 0; i < kept.rgba.size(); ++i) off += kept.rgba[i] != whole.rgba[i];
        EXPECT_EQ(off, 0u) << what;
    }
    label->setText("WIN 1260");
    const double share = drawKept(false, kept);
    EXPECT_GT(share, 0);
    EXPECT_LT(share, 0.05) << "one text changed: a small part of the screen is drawn";
    EXPECT_TRUE(kept.rgba == t.capture().rgba);
    SDL_DestroyTexture(screen);
}

}  // namespace
