#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/definition.h"

// Small machines for the core tests: the four machine files as JSON, written to a fresh temp
// folder and loaded the way the scene loads them.
namespace core_test {

using game::core::Json;

// Icons: 1 A, 2 B, 3 C (plain), 4 wild x2, 5 wild (no multiplier), 6 wild spread,
// 7 scatter, 8 bonus, 9 minigame.
inline Json tinyReelData() {
    // Icon numbers count from 1 in the order of these calls, so the first push is icon 1 and the
    // last is icon 9. Inserting one in the middle shifts the rows of winAmounts and the numbers in
    // forcedCombos.
    Json icons = Json::array();
    auto plain = [](int odds) { return Json{{"odds", odds}, {"special", ""}}; };
    icons.push_back(plain(10));
    icons.push_back(plain(10));
    icons.push_back(plain(10));
    icons.push_back({{"odds", 5}, {"special", {{"wild", true}, {"multiplier", 2}}}});
    icons.push_back({{"odds", 5}, {"special", {{"wild", true}}}});
    icons.push_back({{"odds", 5}, {"special", {{"wild", true}, {"wildSpread", true}}}});
    icons.push_back({{"odds", 5}, {"special", {{"scatter", true}, {"showIcon", true}}}});
    icons.push_back({{"odds", 5}, {"special", {{"bonus", true}, {"showIcon", true}}}});
    icons.push_back({{"odds", 5}, {"special", {{"minigame", true}, {"rotateIcon", true}}}});
    Json columns = Json::array();
    // Columns stand one reelWidth apart: x is 100, 230, 360, 490 and 620. maxReelNumber matches
    // the nine icons above.
    for (int c = 0; c < 5; ++c)
        columns.push_back({{"reelXPosition", 100 + 130 * c}, {"maxReelNumber", 9}});
    // The height of 390 is three rows of 130, so reelHeight and totalReelsTall have to change
    // together.
    return {{"data",
             {{"reelLocationY", 280},
              {"reelHeight", 390},
              {"reelWidth", 130},
              {"totalReelsTall", 3},
              {"speed", 40},
              {"bounceTime", 100},
              {"bounceDistance", 20}}},
            {"reelData", columns},
            {"reelIcons", icons}};
}

// One row of `columns` columns drawing from `icons`, for machines small enough to work out by hand.
inline Json oneRowReelData(int columns, const Json& icons) {
    // Starting from an explicit array keeps the result an empty list, not null, when columns is 0.
    Json reelData = Json::array();
    // The reel number follows the icon list: three icons give 3. The icons argument must be a JSON
    // array, since size() on an object would count its keys.
    for (int c = 0; c < columns; ++c)
        reelData.push_back({{"reelXPosition", 100 + 130 * c}, {"maxReelNumber", icons.size()}});
    return {{"data",
             {{"reelLocationY", 280},
              {"reelHeight", 130},
              {"reelWidth", 130},
              {"totalReelsTall", 1},
              {"speed", 40},
              {"bounceTime", 100},
              {"bounceDistance", 20}}},
            {"reelData", reelData},
            {"reelIcons", icons}};
}

inline Json tinyWinningCombos() {
    // The paylines split 1 to 15 into three runs of five, one number per column, with 6 to 10
    // first. winAmounts has one row per icon in icon order and five entries per row; the rows for
    // scatter, bonus and minigame are all zero.
    return {{"paylines", {{6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, {11, 12, 13, 14, 15}}},
            {"paylineColors", {"red", "gold", "cyan"}},
            {"winAmounts",
             {{0, 0, 5, 20, 100},
              {0, 0, 2, 10, 50},
              {1, 2, 3, 4, 5},
              {0, 0, 0, 0, 500},
              {0, 0, 0, 0, 400},
              {0, 0, 0, 0, 300},
              {0, 0, 0, 0, 0},
              {0, 0, 0, 0, 0},
              {0, 0, 0, 0, 0}}}};
}

inline Json tinyOdds() {
    // Each forced combo names one icon per column: five of icon 1, then five of icon 2.
    return {{"forcedResultPercentage", 0}, {"forcedCombos", {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}}}};
}

// writeInto has no parameter for this part, so a test that wants other values overwrites
// machinedata.json afterwards with write().
inline Json tinyMachineData() {
    return {{"reels", {{"scatterIconsNeeded", 3}, {"freeSpinsFromScatters", 10}}},
            {"betAmounts", {{"values", {5, 10, 25}}, {"levelsNeededToNextBet", 5}}}};
}

// A fresh folder under the system temp dir, removed when the test ends.
class MachineFolder {
  public:
    MachineFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("orvanti_core_") + info->test_suite_name() + "_" + info->name();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        // The process's id too: the same test may run in two builds at once (release and
        // sanitizer, or two checkouts), and neither may remove the other's folder.
        name += '_';
        name += std::to_string(::getpid());
        path_ = std::filesystem::temp_directory_path() / name / "tiny";
        std::filesystem::remove_all(path_.parent_path());
        std::filesystem::create_directories(path_);
    }
    ~MachineFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_.parent_path(), ignored);
    }
    MachineFolder(const MachineFolder&) = delete;
    MachineFolder& operator=(const MachineFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& file, const std::string& text) const {
        std::ofstream(path_ / file, std::ios::binary) << text;
    }
    void write(const std::string& file, const Json& json) const { write(file, json.dump(2)); }
    // Removing a file that isn't there is not an error.
    void remove(const std::string& file) const { std::filesystem::remove(path_ / file); }

    // All four files of the tiny machine, optionally changed first.
    void writeTiny(const Json& reels = tinyReelData(), const Json& combos = tinyWinningCombos(),
                   const Json& odds = tinyOdds()) const {
        writeInto(path_, reels, combos, odds);
    }
    // Static, so it can fill folders other than the temp one. It creates the folder if needed and
    // replaces the four files, leaving others alone.
    static void writeInto(const std::filesystem::path& folder, const Json& reels = tinyReelData(),
                          const Json& combos = tinyWinningCombos(), const Json& odds = tinyOdds()) {
        std::filesystem::create_directories(folder);
        auto put = [&](const char* file, const Json& json) {
            std::ofstream(folder / file, std::ios::binary) << json.dump(2);
        };
        put("machinedata.json", tinyMachineData());
        put("winningcombos.json", combos);
        put("reeldata.json", reels);
        put("odds.json", odds);
    }

  private:
    std::filesystem::path path_;
};

// The tiny machine loaded from a folder, with the notices and log of the load.
inline game::core::DefinitionLoad loadTiny(const Json& reels = tinyReelData(),
                                           const Json& combos = tinyWinningCombos(),
                                           const Json& odds = tinyOdds()) {
    // The folder is deleted on return, so nothing may be read from it through the result later.
    MachineFolder folder;
    folder.writeTiny(reels, combos, odds);
    return game::core::loadDefinition(folder.path());
}

// Points into the source tree, not at a copy, so tests should treat it as read-only.
inline std::filesystem::path shippedMachine() {
    return std::filesystem::path(ORVANTI_SOURCE_DIR) / "assets" / "machines" / "ostrel";
}

}  // namespace core_test
