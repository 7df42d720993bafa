// The three sprite sheets: texture sizes, frame names in table order, frame sizes, and frame
// tables that a loader can trust (frames inside the texture, not overlapping, trim boxes inside
// their source pictures).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "resource_dir.h"

namespace {

// One row of a frame table. x, y, w and h place the stored pixels in the texture; trimX to trimH
// place the same pixels inside the untrimmed picture, whose full size is sourceW by sourceH.
struct Frame {
    std::string name;
    int x, y, w, h;
    bool trimmed;
    int trimX, trimY, trimW, trimH;
    int sourceW, sourceH;
};

struct Sheet {
    int width = 0, height = 0;
    std::string image;
    std::vector<Frame> frames;
};

// Reads a table through at(), which throws when a key is absent, so an incomplete table fails the
// test instead of yielding zeros. A missing file fails as well, since parsing an empty stream
// throws. Frames are appended in the order of the table, which the name comparison depends on.
Sheet loadSheet(const std::string& table) {
    std::ifstream in(resourceDir() / table);
    const auto j = nlohmann::json::parse(in);
    Sheet sheet;
    sheet.width = j.at("meta").at("size").at("w");
    sheet.height = j.at("meta").at("size").at("h");
    sheet.image = j.at("meta").at("image");
    for (const auto& f : j.at("frames")) {
        const auto& r = f.at("frame");
        const auto& t = f.at("spriteSourceSize");
        const auto& s = f.at("sourceSize");
        // This is aggregate initialisation, so the values must follow the member order of Frame
        // exactly. Most of them are ints, and swapping two would still compile.
        sheet.frames.push_back({f.at("filename"), r.at("x"), r.at("y"), r.at("w"), r.at("h"),
                                f.at("trimmed"), t.at("x"), t.at("y"), t.at("w"), t.at("h"),
                                s.at("w"), s.at("h")});
    }
    return sheet;
}

// Both ends are included: numberNames(1, 13) gives 13 names, "1" to "13". The result is empty when
// first is greater than last.
std::vector<std::string> numberNames(int first, int last) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) names.push_back(std::to_string(n));
    return names;
}

// The expected facts for one sheet. The label becomes the last part of the test's name, so it must
// be unique and hold only letters, digits or underscores.
struct SheetCase {
    const char* label;
    const char* table;
    const char* picture;
    int width, height;
    std::vector<std::string> names;
};

class SpriteSheetTest : public ::testing::TestWithParam<SheetCase> {};

// Checks the expected size against two independent sources, the table's meta block and the PNG's
// own header, then the names, and finally the geometry of each frame and each pair of frames.
TEST_P(SpriteSheetTest, TableMatchesItsTexture) {
    const auto& c = GetParam();
    const Sheet sheet = loadSheet(c.table);
    EXPECT_EQ(sheet.width, c.width);
    EXPECT_EQ(sheet.height, c.height);
    const auto size = pngSize(resourceDir() / c.picture);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, c.width);
    EXPECT_EQ(size->second, c.height);
    // The table names its picture without a folder, so only the part after the last slash is
    // compared: "machines/ostrel/images/reels/reels.png" becomes "reels.png".
    EXPECT_EQ(std::string(c.picture).substr(std::string(c.picture).rfind('/') + 1), sheet.image);

    std::vector<std::string> names;
    for (const auto& f : sheet.frames) names.push_back(f.name);
    // Comparing whole vectors checks the order as well as the set of names, so a reordered table
    // fails even if no frame is missing.
    EXPECT_EQ(names, c.names);

    for (size_t i = 0; i < sheet.frames.size(); ++i) {
        const auto& f = sheet.frames[i];
        // Right and bottom edges are exclusive: in the 398 wide reels sheet a frame with x 268 and
        // w 130 ends at 398 and still fits.
        EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.w <= c.width && f.y + f.h <= c.height)
            << f.name;
        // The stored size must equal the trim box, which means the pixels are kept neither scaled
        // nor turned.
        EXPECT_EQ(f.w, f.trimW) << f.name;
        EXPECT_EQ(f.h, f.trimH) << f.name;
        EXPECT_TRUE(f.trimX >= 0 && f.trimY >= 0 && f.trimX + f.trimW <= f.sourceW &&
                    f.trimY + f.trimH <= f.sourceH)
            << f.name;
        // The flag must agree with the numbers in both directions: set when the trim box is
        // smaller than the source in either dimension, clear when both match.
        EXPECT_EQ(f.trimmed, f.trimW != f.sourceW || f.trimH != f.sourceH) << f.name;
        // Starting at i + 1 visits each pair once and never compares a frame with itself. The 111
        // avatars make 6105 pairs.
        for (size_t k = i + 1; k < sheet.frames.size(); ++k) {
            const auto& g = sheet.frames[k];
            // Two boxes are apart when one ends at or before the start of the other on either
            // axis. Touching edges are allowed: a frame with x 0 and w 130 is apart from one at x
            // 130.
            const bool apart =
                f.x + f.w <= g.x || g.x + g.w <= f.x || f.y + f.h <= g.y || g.y + g.h <= f.y;
            EXPECT_TRUE(apart) << f.name << " overlaps " << g.name;
        }
    }
}

// Runs the parameterised test once per sheet, with the label as suffix. The avatar names run from
// 0 to 110, which is 111 frames.
INSTANTIATE_TEST_SUITE_P(
    Sheets, SpriteSheetTest,
    ::testing::Values(
        SheetCase{"reels", "machines/ostrel/images/reels/reels.json",
                  "machines/ostrel/images/reels/reels.png", 398, 776, numberNames(1, 13)},
        SheetCase{"buttons",
                  "machines/ostrel/images/buttons/buttons.json",
                  "machines/ostrel/images/buttons/buttons.png",
                  511,
                  666,
                  {"leaderboards", "leaderboards-pushed", "lowerbet", "lowerbet_pushed", "paylines",
                   "paylines-pressed", "powerups", "powerups-pushed", "raisebet", "raisebet_pushed",
                   "sound", "sound-off", "spin", "spin_pushed"}},
        SheetCase{"avatars", "images/myprofile/avatars/avatars.json",
                  "images/myprofile/avatars/avatars.png", 1924, 504, numberNames(0, 110)}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.label); });

// Looks at source sizes, not stored ones, since trimming may make the stored pixels of a square
// icon oblong. Icons may be 128 to 133 on a side; only frame "10" has its own fixed size.
TEST(ReelSheet, TwelveSquareIconsAndOneTallWild) {
    for (const auto& f : loadSheet("machines/ostrel/images/reels/reels.json").frames) {
        if (f.name == "10") {
            EXPECT_EQ(f.sourceW, 130);
            EXPECT_EQ(f.sourceH, 512);
        } else {
            EXPECT_GE(f.sourceW, 128) << f.name;
            EXPECT_LE(f.sourceW, 133) << f.name;
            EXPECT_EQ(f.sourceW, f.sourceH) << f.name;
        }
    }
}

// Frame "0" is checked for its exact source size only, and its trimmed flag is left open. All
// others must have been trimmed, from sources of at most 100 by 100.
TEST(AvatarSheet, DefaultIsEightyPixelsAndTheRestAreTrimmedWithinOneHundred) {
    for (const auto& f : loadSheet("images/myprofile/avatars/avatars.json").frames) {
        if (f.name == "0") {
            EXPECT_EQ(f.sourceW, 80);
            EXPECT_EQ(f.sourceH, 80);
        } else {
            EXPECT_LE(f.sourceW, 100) << f.name;
            EXPECT_LE(f.sourceH, 100) << f.name;
            EXPECT_TRUE(f.trimmed) << f.name;
        }
    }
}

// Pixels of a frame as stored, for comparing two frames.
class SheetPixels {
  public:
    // Converts the picture to RGBA32, so region() can count on four bytes per pixel whatever
    // format the file had. The loaded surface is freed after the conversion. If either step fails,
    // surface_ stays null and loaded() returns false.
    explicit SheetPixels(const std::string& picture) {
        SDL_Surface* raw = IMG_Load((resourceDir() / picture).c_str());
        if (raw) {
            surface_.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
            SDL_FreeSurface(raw);
        }
    }
    bool loaded() const { return surface_ != nullptr; }
    // Copies the frame row by row, because rows in the surface are pitch bytes apart and lie
    // within a wider sheet. A 10 by 2 frame gives 80 bytes. It needs loaded() to be true and the
    // frame to lie inside the surface, as neither is checked here.
    std::vector<uint8_t> region(const Frame& f) const {
        std::vector<uint8_t> out;
        for (int y = f.y; y < f.y + f.h; ++y) {
            const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
            out.insert(out.end(), row + f.x * 4, row + (f.x + f.w) * 4);
        }
        return out;
    }

  private:
    // Lets unique_ptr release the surface through SDL, which allocated it, instead of with delete.
    struct Free {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    std::unique_ptr<SDL_Surface, Free> surface_;
};

TEST(ButtonSheet, PressedFramesDifferFromTheirButtonsAndSomeFramesAreTrimmed) {
    const Sheet sheet = loadSheet("machines/ostrel/images/buttons/buttons.json");
    std::map<std::string, Frame> byName;
    // Indexes the frames by name so that pairs can be looked up. The at() calls below throw for an
    // absent name, which fails the test.
    for (const auto& f : sheet.frames) byName.emplace(f.name, f);
    const SheetPixels pixels("machines/ostrel/images/buttons/buttons.png");
    ASSERT_TRUE(pixels.loaded());
    const std::pair<const char*, const char*> pairs[] = {{"leaderboards", "leaderboards-pushed"},
                                                         {"lowerbet", "lowerbet_pushed"},
                                                         {"paylines", "paylines-pressed"},
                                                         {"powerups", "powerups-pushed"},
                                                         {"raisebet", "raisebet_pushed"},
                                                         {"spin", "spin_pushed"},
                                                         {"sound", "sound-off"}};
    for (const auto& [normal, pressed] : pairs) {
        const auto& a = byName.at(normal);
        const auto& b = byName.at(pressed);
        // Shown in turn at one place, so both keep the same untrimmed box.
        EXPECT_EQ(a.sourceW, b.sourceW) << normal;
        EXPECT_EQ(a.sourceH, b.sourceH) << normal;
        // Vectors of different lengths are unequal too, so a pair trimmed to different sizes
        // passes without any pixel being compared.
        EXPECT_NE(pixels.region(a), pixels.region(b)) << normal;
    }
    int trimmed = 0;
    // Each bool adds 0 or 1, so this counts the trimmed frames.
    for (const auto& f : sheet.frames) trimmed += f.trimmed;
    EXPECT_GT(trimmed, 0);
}

}  // namespace
