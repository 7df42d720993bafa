// Draws known shapes headless and checks the pixels of the captured frame.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/render/pixels.h"
#include "engine/testing/test_app.h"

namespace {

namespace fs = std::filesystem;
using engine::Color;

// A picture filled by fn(x, y), written as PNG.
void writePng(const fs::path& path, int w, int h, const std::function<Color(int, int)>& fn) {
    engine::Pixels p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = fn(x, y);
            // Rows follow one another with four bytes a pixel: with w = 64, pixel (32, 1) starts
            // at (1 * 64 + 32) * 4 = 384. Components must lie in 0 to 1, and the casts cut
            // fractions off, so 0.5 becomes 127.
            uint8_t* q = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<uint8_t>(c.r * 255);
            q[1] = static_cast<uint8_t>(c.g * 255);
            q[2] = static_cast<uint8_t>(c.b * 255);
            q[3] = static_cast<uint8_t>(c.a * 255);
        }
    ASSERT_TRUE(p.savePng(path));
}

class ScreenshotTest : public ::testing::Test {
  protected:
    // The process id keeps test programs running at once out of each other's folder. dir comes
    // before t because t's initialiser reads it.
    fs::path dir = fs::temp_directory_path() / ("orvanti-shots-" + std::to_string(::getpid()));
    engine::TestApp t{engine::TestApp::Options{.resourceDir = dir}};
    std::vector<std::string> logged;
    engine::LogSink previous;

    ScreenshotTest() {
        fs::create_directories(dir);
        previous = engine::setLogSink([this](std::string_view l) { logged.emplace_back(l); });
    }
    // The sink writes into logged through this, so the previous one goes back before the members
    // are destroyed. Anything t logs while it is torn down then goes there too.
    ~ScreenshotTest() override {
        engine::setLogSink(previous);
        fs::remove_all(dir);
    }
    engine::Display& d() { return t->display(); }
};

::testing::AssertionResult near(Color got, Color want, float tolerance = 0.04f) {
    // Alpha is not compared. The default tolerance of 0.04 is about 10 of 255 levels.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r << ", "
           << want.g << ", " << want.b << ")";
}

const Color kBlack{0, 0, 0, 1}, kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1},
    kYellow{1, 1, 0, 1}, kCyan{0, 1, 1, 1};

TEST_F(ScreenshotTest, ShapesLandWhereAndHowTheyShould) {
    // Positions are centres: this square covers 350 to 450 each way, which is why 349 must be
    // black.
    d().newRect(nullptr, 400, 400, 100, 100)->setFillColor(kRed);
    auto half = d().newRect(nullptr, 600, 400, 100, 100);
    half->alpha = 0.5f;
    d().newRect(nullptr, 600, 200, 100, 100)->isVisible = false;

    // Covers y from 600 to 800, so the probes at 602, 700 and 797 meet nearly pure red, an even
    // mix and nearly pure blue.
    auto gradient = d().newRect(nullptr, 360, 700, 200, 200);
    gradient->fill = engine::LinearGradient{kRed, kBlue};  // top to bottom
    auto radial = d().newCircle(nullptr, 120, 700, 80);
    radial->fill = engine::RadialGradient{Color{1, 1, 1, 1}, kBlack};

    // The child reaches from y = 900 to 1100 but the container is 100 tall, so y = 950 shows green
    // and y = 1050 is cut off.
    auto clip = d().newContainer(nullptr, 200, 100);
    clip->setPosition(0, 900);
    d().newRect(clip.get(), 100, 100, 200, 200)->setFillColor(kGreen);

    // The squares share x from 500 to 550. Cyan is created later and would cover that strip, so
    // yellow at 525 depends on toFront.
    auto under = d().newRect(nullptr, 500, 1100, 100, 100);
    under->setFillColor(kYellow);
    d().newRect(nullptr, 550, 1100, 100, 100)->setFillColor(kCyan);
    under->toFront();

    // Turned by 90 degrees, the bar spans x 140 to 160 and y 1080 to 1280. (150, 1100) is then
    // inside it, while (230, 1180), inside the unturned bar, must be black.
    auto bar = d().newRect(nullptr, 150, 1180, 200, 20);
    bar->rotation = 90;
    bar->setFillColor(kBlue);

    auto ring = d().newCircle(nullptr, 360, 1000, 40);
    ring->fill = engine::Paint::none();
    ring->strokeWidth = 6;
    ring->setStrokeColor(kGreen);

    t.frames(1);
    const engine::Pixels p = t.capture();
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 1280);
    EXPECT_TRUE(near(p.at(400, 400), kRed));
    EXPECT_TRUE(near(p.at(349, 400), kBlack));  // just outside the square
    EXPECT_TRUE(near(p.at(600, 400), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(near(p.at(600, 200), kBlack));
    EXPECT_TRUE(near(p.at(360, 602), kRed, 0.05f));
    EXPECT_TRUE(near(p.at(360, 797), kBlue, 0.05f));
    EXPECT_TRUE(near(p.at(360, 700), {0.5f, 0, 0.5f, 1}, 0.05f));
    EXPECT_TRUE(near(p.at(120, 700), {1, 1, 1, 1}, 0.1f));
    EXPECT_TRUE(near(p.at(120, 700 + 79), kBlack, 0.1f));
    EXPECT_TRUE(near(p.at(100, 950), kGreen));
    EXPECT_TRUE(near(p.at(100, 1050), kBlack));   // clipped away
    EXPECT_TRUE(near(p.at(525, 1100), kYellow));  // the overlap, after toFront
    EXPECT_TRUE(near(p.at(150, 1100), kBlue));    // the turned bar stands upright
    EXPECT_TRUE(near(p.at(230, 1180), kBlack));
    EXPECT_TRUE(near(p.at(400, 1000), kGreen, 0.1f));  // stroke on the outline
    EXPECT_TRUE(near(p.at(360, 1000), kBlack));        // no fill inside

    ASSERT_TRUE(t.screenshot(dir / "shapes.png"));
    SDL_Surface* png = IMG_Load((dir / "shapes.png").c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 720);
    EXPECT_EQ(png->h, 1280);
    SDL_FreeSurface(png);
}

TEST_F(ScreenshotTest, SpriteSheetFramesHonourTrimmingAndRotation) {
    // 64 x 32: the left half red; the right half's top rows blue then green, stored turned.
    writePng(dir / "sheet.png", 64, 32, [](int x, int y) {
        if (x < 32) return kRed;
        if (y < 16) return x - 32 < 16 ? kBlue : kGreen;
        // White marks the area that belongs to no frame, so a wrong source rectangle could show up
        // as white.
        return Color{1, 1, 1, 1};
    });
    // The first frame is a 32 x 32 cut placed at (16, 8) in a 64 x 48 box. The second is stored
    // lying down as 32 x 16 and is 16 x 32 when upright.
    const nlohmann::json table = {
        {"frames",
         {{{"filename", "red.png"},
           {"frame", {{"x", 0}, {"y", 0}, {"w", 32}, {"h", 32}}},
           {"rotated", false},
           {"trimmed", true},
           {"spriteSourceSize", {{"x", 16}, {"y", 8}, {"w", 32}, {"h", 32}}},
           {"sourceSize", {{"w", 64}, {"h", 48}}}},
          {{"filename", "turned.png"},
           {"frame", {{"x", 32}, {"y", 0}, {"w", 32}, {"h", 16}}},
           {"rotated", true},
           {"trimmed", false},
           {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", 16}, {"h", 32}}},
           {"sourceSize", {{"w", 16}, {"h", 32}}}}}},
        {"meta", {{"image", "sheet.png"}}}};
    ASSERT_TRUE(
        engine::writeJsonFile(dir / "sheet.json", nlohmann::ordered_json::parse(table.dump())));
    auto sheet = d().loadSpriteSheet("sheet.json");
    ASSERT_EQ(sheet->frameCount(), 2u);
    // Frames count from 1 and are found with or without the .png ending.
    EXPECT_EQ(sheet->frameIndex("red"), 1);
    EXPECT_EQ(sheet->frameIndex("turned.png"), 2);

    auto red = d().newImage(nullptr, sheet, "red");
    red->setAnchor(0, 0);
    red->setPosition(100, 100);
    EXPECT_FLOAT_EQ(red->width, 64);  // the untrimmed size
    EXPECT_FLOAT_EQ(red->height, 48);
    auto turned = d().newImage(nullptr, sheet, 2);
    turned->setAnchor(0, 0);
    turned->setPosition(300, 100);
    // Twice the 64 x 48 box, so the trim doubles too: red covers x 432 to 496 and y 316 to 380,
    // with (450, 330) inside and (425, 310) outside.
    auto big = d().newImageRect(nullptr, sheet, 1, 128, 96);  // scaled with its trim
    big->setAnchor(0, 0);
    big->setPosition(400, 300);
    auto lost = d().newImage(nullptr, sheet, "nosuchframe");
    lost->setAnchor(0, 0);
    lost->setPosition(100, 600);

    t.frames(1);
    const engine::Pixels p = t.capture();
    // Red covers x 116 to 148 and y 108 to 140, which is the box corner (100, 100) plus the offset
    // (16, 8).
    EXPECT_TRUE(near(p.at(105, 105), kBlack));  // inside the box, outside the trimmed pixels
    EXPECT_TRUE(near(p.at(130, 120), kRed));
    EXPECT_TRUE(near(p.at(150, 145), kBlack));
    // In the file blue is on the left and green on the right; a quarter turn counter-clockwise
    // brings green to the top.
    EXPECT_TRUE(near(p.at(308, 104), kGreen));  // turned upright: green on top
    EXPECT_TRUE(near(p.at(308, 126), kBlue));
    EXPECT_TRUE(near(p.at(450, 330), kRed));  // (16..48, 8..40) x 2
    EXPECT_TRUE(near(p.at(425, 310), kBlack));
    EXPECT_TRUE(near(p.at(110, 610), {1, 0, 1, 1}));  // the placeholder
    EXPECT_EQ(std::count_if(
                  logged.begin(), logged.end(),
                  [](const std::string& l) { return l.find("nosuchframe") != std::string::npos; }),
              1);
}

TEST_F(ScreenshotTest, MissingPicturesDrawAPlaceholderAndLogOnce) {
    auto a = d().newImage(nullptr, "images/none.png", 100, 100);
    auto b = d().newImageRect(nullptr, "images/none.png", 200, 200);
    b->setPosition(400, 400);
    t.frames(2);
    const engine::Pixels p = t.capture();
    EXPECT_TRUE(near(p.at(80, 80), {1, 0, 1, 1}));
    // The placeholder is patterned: in the 200 x 200 picture centred on (400, 400), the middle of
    // the upper right quarter is black and that of the upper left is magenta.
    EXPECT_TRUE(near(p.at(450, 350), kBlack.r == 0 ? Color{0, 0, 0, 1} : kBlack));
    EXPECT_TRUE(near(p.at(350, 350), {1, 0, 1, 1}));
    // Two objects drawn over two frames ask for the same picture, yet one line is logged.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "missing picture: images/none.png"), 1);
}

TEST_F(ScreenshotTest, FiltersBrightenAndBlurPictures) {
    writePng(dir / "gray.png", 40, 40, [](int, int) { return Color{0.4f, 0.4f, 0.4f, 1}; });
    writePng(dir / "white.png", 20, 20, [](int, int) { return Color{1, 1, 1, 1}; });
    // Two pictures share one file, so the plain one also shows that a filter leaves its neighbour
    // alone. Brightness adds: 0.4 + 0.5 = 0.9.
    auto plain = d().newImage(nullptr, "gray.png", 100, 100);
    auto bright = d().newImage(nullptr, "gray.png", 200, 100);
    bright->filter = engine::Filter::brightness(0.5f);
    // The picture is 20 pixels tall around y = 300, so the sharp one ends at 310 and light at 313
    // has to come from the blur.
    auto sharp = d().newImage(nullptr, "white.png", 100, 300);
    auto blurred = d().newImage(nullptr, "white.png", 200, 300);
    blurred->filter = engine::Filter::blurVertical(30, 100);
    t.frames(1);
    const engine::Pixels p = t.capture();
    EXPECT_TRUE(near(p.at(100, 100), {0.4f, 0.4f, 0.4f, 1}));
    EXPECT_TRUE(near(p.at(200, 100), {0.9f, 0.9f, 0.9f, 1}, 0.05f));
    EXPECT_TRUE(near(p.at(100, 313), kBlack));  // 3 below the sharp picture's edge
    EXPECT_GT(p.at(200, 313).r, 0.05f);         // the blur reaches past the edge
    EXPECT_LT(p.at(200, 300).r, 0.98f);         // and spreads the middle out a little
    EXPECT_GT(p.at(200, 300).r, 0.4f);
}

TEST_F(ScreenshotTest, TextIsDrawnInsideItsBox) {
    auto text = d().newText(nullptr, {.text = "WIN", .fontSize = 120, .x = 360, .y = 640});
    text->setFillColor(kYellow);
    ASSERT_GT(text->width, 100);
    ASSERT_GT(text->height, 80);
    t.frames(1);
    const engine::Pixels p = t.capture();
    int yellow = 0, outside = 0;
    // Sampling every second pixel each way is enough: 200 yellow samples stand for about 800
    // pixels.
    for (int y = 0; y < 1280; y += 2)
        for (int x = 0; x < 720; x += 2) {
            const Color c = p.at(x, y);
            const bool lit = c.r > 0.5f && c.g > 0.5f && c.b < 0.3f;
            const bool inBox =
                std::abs(x - 360) <= text->width / 2 && std::abs(y - 640) <= text->height / 2;
            (inBox ? yellow : outside) += lit ? 1 : 0;
        }
    EXPECT_GT(yellow, 200);
    EXPECT_EQ(outside, 0);
}

TEST_F(ScreenshotTest, TextsBeyondOneAtlasFillStillDrawTheirOwnPictures) {
    // Eighty big texts overflow the shared text texture, so it starts over in mid-frame; every
    // text must still show its own letters ("IIII" lights far fewer pixels than "MMMM").
    std::vector<std::shared_ptr<engine::Text>> texts;
    // The first 40 alternate between the two words and the rest are "IIII", which makes 20 wide
    // and 60 narrow texts. Cells are 90 x 128, so ten rows of eight fill the 720 x 1280 screen.
    for (int i = 0; i < 80; ++i) {
        auto text = d().newText(nullptr, {.text = i < 40 && i % 2 == 0 ? "MMMM" : "IIII",
                                          .fontSize = 200,
                                          .x = 45.0f + (i % 8) * 90,
                                          .y = 64.0f + (i / 8) * 128});
        // Laid out at size 200 but drawn at a tenth, so all 80 fit on the screen while still
        // needing large pictures in the atlas.
        text->setScale(0.1f);
        texts.push_back(text);
    }
    for (int frame = 0; frame < 2; ++frame) {
        // The first capture is the texts' first drawing: one pass from an empty atlas.
        if (frame > 0) t.frames(1);
        const engine::Pixels p = t.capture();
        // Index 0 is for "IIII" and 1 for "MMMM". The starting values give way to the first real
        // counts.
        int least[2] = {1 << 30, 1 << 30}, most[2] = {0, 0};
        for (size_t i = 0; i < texts.size(); ++i) {
            const engine::RectF b = texts[i]->contentBounds();
            int lit = 0;
            for (int y = static_cast<int>(b.y); y < b.bottom(); ++y)
                for (int x = static_cast<int>(b.x); x < b.right(); ++x) lit += p.at(x, y).r > 0.5f;
            // Must repeat the rule that chose the text above, or counts go to the wrong word.
            const int kind = i < 40 && i % 2 == 0 ? 1 : 0;
            least[kind] = std::min(least[kind], lit);
            most[kind] = std::max(most[kind], lit);
        }
        EXPECT_GT(least[0], 10) << "frame " << frame;
        // Whole-number form of a 4 percent limit: if the faintest text lights 100 pixels, the
        // fullest may light 104. A text showing the other word's letters would break it.
        EXPECT_LE(most[0] * 100, least[0] * 104) << "frame " << frame;  // all "IIII" alike
        EXPECT_LE(most[1] * 100, least[1] * 104) << "frame " << frame;  // all "MMMM" alike
        EXPECT_GT(least[1], most[0] * 2) << "frame " << frame;
    }
}

TEST(PictureLifetime, ObjectsHeldPastTheAppAreSafeToDrop) {
    const fs::path dir = fs::temp_directory_path() / ("orvanti-keep-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    writePng(dir / "p.png", 8, 8, [](int, int) { return kRed; });
    // Declared outside the block so that both outlive t, and with it the renderer that made their
    // textures.
    std::shared_ptr<engine::Image> picture;
    std::shared_ptr<engine::Text> text;
    {
        engine::TestApp t{engine::TestApp::Options{.resourceDir = dir}};
        picture = t->display().newImage(nullptr, "p.png");
        text = t->display().newText(nullptr, {.text = "kept"});
        t.frames(1);  // both have textures now
    }
    // Clears old errors, so that one found at the end comes from the two resets.
    SDL_ClearError();
    picture.reset();  // their renderer is gone: nothing may be freed twice
    text.reset();
    EXPECT_STREQ(SDL_GetError(), "");  // SDL complains of a freed texture
    fs::remove_all(dir);
}

}  // namespace
