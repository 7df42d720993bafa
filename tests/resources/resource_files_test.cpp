// The generated resource directory holds every file the game names, with the sheet layouts the
// game's data relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "resource_dir.h"

namespace fs = std::filesystem;

namespace {

// Builds the list in two stages: paths spelled out one by one, then numbered and named series
// added by the loops. Each entry is relative to the directory that resourceDir() returns and uses
// forward slashes.
std::vector<std::string> expectedFiles() {
    std::vector<std::string> files = {
        "splash.png",
        "images/support.png",
        "machines/ostrel/images/bg.png",
        "machines/ostrel/images/diamond.png",
        "machines/ostrel/images/modalBG.png",
        "machines/ostrel/images/reels/reels.png",
        "machines/ostrel/images/reels/reels.json",
        "machines/ostrel/images/buttons/buttons.png",
        "machines/ostrel/images/buttons/buttons.json",
        "images/myprofile/avatars/avatars.png",
        "images/myprofile/avatars/avatars.json",
        "images/top-bar.png",
        "images/menu-button.png",
        "images/top-bar-diamonds-bg.png",
        "images/top-bar-diamond.png",
        "images/more-diamonds.png",
        "images/wild.png",
        "images/bonus.png",
        "images/scatter.png",
        "images/particles/orb.png",
        "images/particles/dollar-particle.png",
        "images/particles/starburst.png",
        "images/particles/level-up.png",
        "images/coinexplode/awesome.png",
        "images/coinexplode/bigwin.png",
        "images/coinexplode/megawin1.png",
        "images/coinexplode/spotlight.png",
        "images/fiveofakind.png",
        "images/free-spins/free-spins-bg.png",
    };
    // The bounds are inclusive, so this adds 1.png to 13.png, the same numbers the reels sheet
    // uses as frame names.
    for (int n = 1; n <= 13; ++n) {
        files.push_back("machines/ostrel/images/reels/" + std::to_string(n) + ".png");
    }
    for (int n = 1; n <= 5; ++n) {
        files.push_back("images/coinexplode/sparkles/" + std::to_string(n) + ".png");
    }
    // This series starts at 0, not 1: one picture per decimal digit.
    for (int n = 0; n <= 9; ++n) files.push_back("images/free-spins/" + std::to_string(n) + ".png");
    // These are JSON files without a picture of the same name being implied: rain.json and
    // timer.json, for instance, have no PNG entry in this list, while starburst has both.
    for (const char* name : {"wild-particle", "bonus-particle", "scatter-icon", "rain", "timer",
                             "dollar-particle", "starburst", "level-up"}) {
        files.push_back(std::string("images/particles/") + name + ".json");
    }
    // Each name stands for two files, so the twelve names here add 24 entries. A sound present in
    // only one format fails the test.
    for (const char* name : {"reelspinning", "freespins", "drumroll", "payout", "payoutbig", "tap",
                             "wild", "wildspread", "diamonds", "reelstop", "scatter", "levelup"}) {
        files.push_back(std::string("sounds/") + name + ".ogg");
        files.push_back(std::string("sounds/") + name + ".mp3");
    }
    return files;
}

TEST(ResourceFiles, EveryNamedFileIsBuiltAndNotEmpty) {
    const fs::path root = resourceDir();
    for (const auto& file : expectedFiles()) {
        const auto path = root / file;
        // A missing file ends the test at once, because file_size below throws for a path that
        // does not exist. A file that is too small is only recorded, and the loop goes on.
        ASSERT_TRUE(fs::is_regular_file(path)) << file;
        // The limit is strict: a file of exactly 100 bytes fails, one of 101 passes.
        EXPECT_GT(fs::file_size(path), 100u) << file;
    }
}

TEST(ResourceFiles, PicturesAreRealPngsOfTheSizesTheScreensUse) {
    struct Case {
        const char* file;
        int width, height;
    };
    // Picture 10 is the tall one among the reel pictures, 512 high where picture 1 is 130.
    const Case cases[] = {
        {"splash.png", 720, 1280},
        {"machines/ostrel/images/bg.png", 720, 1280},
        {"images/top-bar.png", 720, 100},
        {"machines/ostrel/images/reels/1.png", 130, 130},
        {"machines/ostrel/images/reels/10.png", 130, 512},
    };
    for (const auto& c : cases) {
        const auto size = pngSize(resourceDir() / c.file);
        // pngSize gives no value for an unreadable, short or non-PNG file, so this has to stop the
        // test before size is dereferenced.
        ASSERT_TRUE(size) << c.file;
        EXPECT_EQ(size->first, c.width) << c.file;
        EXPECT_EQ(size->second, c.height) << c.file;
    }
}

}  // namespace
