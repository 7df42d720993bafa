/*
 * Checks who gets to see the developer log and how its lines look. The fixture replaces the log
 * output with a function that collects each line, so a test sets a global switch, prints, and
 * looks at what arrived. The switches differ by function: print needs debug mode or the tester
 * flag, print_r also accepts the debug user name, and printDebug needs the simulator as well as
 * debug mode.
 */
#include "game/utilities/developer_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/globals.h"

namespace game::utility {
namespace {

class DeveloperLog : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        // The function holds a pointer to this fixture, so TearDown has to reset the globals
        // before the fixture goes.
        globals().logOutput = [this](std::string_view line) { lines.emplace_back(line); };
    }
    void TearDown() override { resetGlobals(); }
    std::vector<std::string> lines;
};

TEST_F(DeveloperLog, SilentUntilDebugModeOrTab) {
    print("hidden");
    EXPECT_TRUE(lines.empty());
    globals().debugTester = true;  // the Tab key
    print("shown", 3, 2.5, true, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // Cuts off the prefix up to the first colon and space, since it holds a line number. The
    // arguments are joined by tabs and nullptr is written as nil.
    EXPECT_EQ(lines[0].substr(lines[0].find(": ") + 2), "shown\t3\t2.5\ttrue\tnil");
}

TEST_F(DeveloperLog, PrefixNamesTheCallersFileAndLine) {
    globals().isDebug = true;
    // Must stay directly above the print call: the expected number is that of the next line.
    const int line = __LINE__ + 1;
    print("here");
    ASSERT_EQ(lines.size(), 1u);
    std::string expected = "developer_log_test(";
    expected += std::to_string(line);
    expected += "): here";
    EXPECT_EQ(lines[0], expected);
}

TEST_F(DeveloperLog, TablesAreDumped) {
    globals().isDebug = true;
    nlohmann::ordered_json table = {{"credits", 1000}, {"name", "Player"}};
    // A list is dumped like a table with keys counted from 1, one tab deeper for each level of
    // nesting.
    table["list"] = {1, "two"};
    print("store", table);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\t[\"credits\"] = 1000\n"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\t[\"name\"] = \"Player\"\n"), std::string::npos);
    EXPECT_NE(lines[0].find("\t[\"list\"] = {\n\t\t[1] = 1\n\t\t[2] = \"two\"\n\t}"),
              std::string::npos);
}

TEST_F(DeveloperLog, PrintRAlsoForTheDebugUserName) {
    print_r(nlohmann::ordered_json{{"a", 1}});
    EXPECT_TRUE(lines.empty());
    // Debug mode is still off here; the matching user name alone lets print_r through.
    globals().storeTable.username = globals().settings.debugUserName;
    print_r(nlohmann::ordered_json{{"a", {{"b", "c"}}}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[a] => {\n"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("[b] => \"c\""), std::string::npos);
    // print itself stays off for that player.
    print("x");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(DeveloperLog, PrintDebugOnlyInTheSimulator) {
    globals().isDebug = true;
    printDebug("spinOver");
    EXPECT_TRUE(lines.empty());
    // Debug mode was already on for the call above, so the simulator flag is what makes the
    // difference.
    globals().isSimulator = true;
    printDebug("spinOver");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("spinOver"), std::string::npos);
}

TEST_F(DeveloperLog, SecretSettingsNeverAppear) {
    globals().isDebug = true;
    ASSERT_TRUE(globals().settings.set("analyticsKey", std::string(40, 'a')));
    const std::string name = globals().settings.debugUserName;
    nlohmann::ordered_json record = {{"username", name}};
    print("key", globals().settings.analyticsKey, "record", record);
    std::string twice = name;
    // The name twice in a row catches masking that stops after the first match.
    twice += name;
    print("user", twice);
    print_r(record);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(name), std::string::npos) << line;
        EXPECT_EQ(line.find(std::string(40, 'a')), std::string::npos) << line;
        EXPECT_NE(line.find("***"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace game::utility
