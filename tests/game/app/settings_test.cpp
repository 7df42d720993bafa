/*
 * Tests how settings are layered and described, and the display configuration made from them.
 * Built-in defaults come first, then a JSON file, then name=value overrides, with unsuitable
 * entries skipped along the way.
 */
#include "game/app/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/app/display_config.h"

namespace game {
namespace {

TEST(Settings, DefaultsThenFileThenCommandLine) {
    Settings settings;
    EXPECT_EQ(settings.debugUserName, "Gsyhdq73309");
    EXPECT_EQ(settings.gameServerUrl, "");  // offline by default

    const auto file = std::filesystem::temp_directory_path() / "orvanti-settings-test.json";
    std::ofstream(file) << R"({"gameServerUrl": "https://a.example", "packageId": 5,
                              "nonsense": "x", "debugUserName": "Tester"})";
    // Unusable entries do not make the file fail: packageId is a number and nonsense is no
    // setting, yet the result is true and the other two values apply.
    EXPECT_TRUE(settings.applyFile(file));
    EXPECT_EQ(settings.gameServerUrl, "https://a.example");
    EXPECT_EQ(settings.packageId, Settings().packageId);  // not text: ignored
    EXPECT_EQ(settings.debugUserName, "Tester");

    // The server address replaces the one from the file. The other three come back as rejected: a
    // key that is not hex, an unknown name and a text without an equals sign.
    const auto rejected = settings.applyOverrides(
        {"gameServerUrl=https://b.example", "analyticsKey=not-hex", "bogus=1", "noequals"});
    EXPECT_EQ(settings.gameServerUrl, "https://b.example");
    EXPECT_EQ(settings.analyticsKey, "");
    EXPECT_EQ(rejected.size(), 3u);
    std::filesystem::remove(file);

    EXPECT_TRUE(settings.applyFile("/nonexistent/settings.json"));  // no file: nothing changes
}

TEST(Settings, SecretsAreMaskedInTheDescription) {
    Settings settings;
    ASSERT_TRUE(settings.set("analyticsKey", "0123456789abcdef0123456789abcdef01234567"));
    const std::string text = settings.describe();
    // Searching for the first 16 digits also catches a description that shows just the beginning
    // of the key.
    EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(text.find("Gsyhdq73309"), std::string::npos);
    EXPECT_NE(text.find("analyticsKey = (set)"), std::string::npos);
    EXPECT_NE(text.find("privacyPolicyUrl = \""), std::string::npos);
    // The two secrets are the key set above and the default debugUserName, which is masked
    // although this test never set it.
    EXPECT_EQ(settings.secretValues().size(), 2u);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// What the platform is told before anything runs; the package identifier is the build's.
TEST(DisplayConfigTest, PortraitAtSixtyFramesAsReleaseVersionOneThreeHundred) {
    Settings settings;
    settings.packageId = "com.example.machine";
    const DisplayConfig config = displayConfig(settings);
    EXPECT_EQ(config.contentWidth, 720);
    EXPECT_EQ(config.contentHeight, 1280);
    EXPECT_TRUE(config.portrait);
    EXPECT_EQ(config.framesPerSecond, 60);
    EXPECT_EQ(config.appName, "Orvanti");
    EXPECT_EQ(config.appVersion, "1.300");
    EXPECT_EQ(config.mode, "release");
    EXPECT_EQ(config.packageIdentifier, "com.example.machine");
}

}  // namespace
}  // namespace game
