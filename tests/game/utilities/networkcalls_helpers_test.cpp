/*
 * Checks the helper functions behind the network calls by handing them literal inputs, with no
 * machine, fixture or request involved. They cover the text that goes into URLs and upload bodies,
 * the reading of ranks, the masking of log lines and the decision on what a link in the support
 * page may do. Most tests walk a table of cases and print the input when one fails.
 */
#include <gtest/gtest.h>

#include "game/utilities/encode.h"
#include "game/utilities/networkcalls.h"

namespace {

namespace nc = game::networkcalls;
using Json = nlohmann::ordered_json;

TEST(NetworkCallsNames, AppNamesAndTimeframes) {
    EXPECT_EQ(nc::serverAppName("Orvanti"), "orvanti");
    // Spaces vanish, letters go lower case, other bytes become their hex digits.
    EXPECT_EQ(nc::serverAppName("My Game-2!"), "mygame2d221");
    EXPECT_EQ(nc::serverAppName("a_b"), "a5fb");
    EXPECT_EQ(nc::serverAppNameAlnum("My Game-2!"), "mygame2");
    EXPECT_EQ(nc::timeframeOf("Daily"), "daily");
    EXPECT_EQ(nc::timeframeOf("All Time"), "alltime");
}

TEST(NetworkCallsNames, AccountIdsAndRanks) {
    EXPECT_TRUE(nc::validAccountId("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_TRUE(nc::validAccountId("device.A_1"));
    // An ID goes into a query string, so "&", "=" and "%" could change the request's meaning. The
    // empty ID, spaces, slashes and letters outside ASCII are refused too, as is an ID of 65
    // characters.
    for (const char* bad : {"", "x&event=deleteuser", "a b", "a/b", "é", "a%26b"})
        EXPECT_FALSE(nc::validAccountId(bad)) << bad;
    EXPECT_FALSE(nc::validAccountId(std::string(65, 'a')));

    struct Case {
        Json value;
        std::optional<int64_t> rank;
    };
    // A rank is a whole number above zero, given as a number or as plain digits. 12.0 passes
    // because it has no fraction, " 7" fails on its space, and 1e20 is beyond the int64_t maximum
    // of about 9.2e18.
    const Case cases[] = {{12, 12},
                          {"12", 12},
                          {"1234", 1234},
                          {12.0, 12},
                          {"abc", std::nullopt},
                          {0, std::nullopt},
                          {-3, std::nullopt},
                          {3.5, std::nullopt},
                          {"3.5", std::nullopt},
                          {" 7", std::nullopt},
                          {1e20, std::nullopt},
                          {nullptr, std::nullopt},
                          {Json::array({1}), std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(nc::readRank(c.value), c.rank) << c.value.dump();
}

TEST(NetworkCallsBody, UploadBodyInOrderWithBase64Values) {
    // The weekly part is never set, so neither of its fields shows up in the body. Scores and the
    // record are encoded, while the bucket numbers and the old account ID go as they are.
    nc::UploadBody parts;
    parts.creditsText = "1000";
    parts.userDataJson = R"({"credits":1000})";
    parts.daily = {{"42", "-25"}};
    parts.monthly = {{"2", "75.5"}};
    parts.oldAccountId = "old-device";
    EXPECT_EQ(nc::uploadBody(parts),
              "&score=" + game::encode::encode("1000") +
                  "&userData=" + game::encode::encode(R"({"credits":1000})") +
                  "&dailyNum=42&dailyScore=" + game::encode::encode("-25") +
                  "&monthlyNum=2&monthlyScore=" + game::encode::encode("75.5") +
                  "&oldAcountID=old-device");
    // Base64's own characters stay as they are.
    parts.userDataJson = "\xfb\xff";
    parts.daily.reset();
    parts.monthly.reset();
    parts.oldAccountId.reset();
    EXPECT_EQ(nc::uploadBody(parts), "&score=MTAwMA==&userData=+/8=");
}

TEST(NetworkCallsLog, EmailsAndDeviceIdsAreMasked) {
    const std::string json =
        R"({"leaderboards":{"leaderboardData":[{"deviceID":"abcdef-123","username":"Ann",)"
        R"("note":"write to ann@mail.example"}]},"userData":{"emailAddress":"bob@x.example"}})";
    // The device ID is masked wherever it stands, and addresses inside longer strings as well as
    // in a field of their own; the username stays readable.
    const std::string masked = nc::maskForLog(json, "abcdef-123");
    EXPECT_EQ(masked.find("abcdef-123"), std::string::npos);
    EXPECT_EQ(masked.find("ann@mail.example"), std::string::npos);
    EXPECT_EQ(masked.find("bob@x.example"), std::string::npos);
    EXPECT_NE(masked.find("Ann"), std::string::npos);
    const std::string text = nc::maskForLog("error for abcdef-123 (carl@y.example)", "abcdef-123");
    // Of the device ID its first two characters remain, which is enough to tell devices apart
    // roughly in a log.
    EXPECT_EQ(text, "error for ab*** (***@***)");
}

TEST(NetworkCallsLog, PlainTextMasksEveryAddressAndNothingElse) {
    struct Case {
        const char* text;
        const char* masked;
    };
    const Case cases[] = {
        {"a@b.cd and x.y+z@mail.example.org.", "***@*** and ***@***."},
        {"no address @ here, nor a@b nor a@b.c nor @x.example",
         "no address @ here, nor a@b nor "
         "a@b.c nor @x.example"},
        {"ann@mail.example1x", "***@***1x"},
        {"two@@x.example", "two@@x.example"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(nc::maskForLog(c.text, "device"), c.masked) << c.text;
}

TEST(NetworkCallsLog, AnAnswerNestedTooDeepIsMaskedAsTextWithoutCrashing) {
    // 100,000 open brackets would exhaust the stack of a parser or walker that recurses once per
    // level.
    std::string deep(100000, '[');
    deep.append("\"ann@mail.example\"").append(100000, ']');
    const std::string masked = nc::maskForLog(deep, "device");
    EXPECT_EQ(masked.find("ann@mail.example"), std::string::npos);
    // The address of 16 characters becomes the 7 of "***@***", so the text must shrink by exactly
    // 9 and lose nothing else.
    EXPECT_EQ(masked.size(), deep.size() - std::string("ann@mail.example").size() + 7);
}

TEST(NetworkCallsSupportPage, WhatTheUrlHookDoes) {
    using P = nc::PageUrl;
    const std::string base = "https://games.example";
    struct Case {
        const char* url;
        P expected;
    };
    // Same scheme, host and port as the base loads in the page, with 443 taken as the https
    // default. Other https hosts go to the browser, and plain http is blocked even for the base's
    // own host. The host is compared whole, so a longer name that merely starts with it counts as
    // foreign.
    const Case cases[] = {
        {"vorlin:close", P::close},
        {"vorlin:close?from=page&x=1", P::close},
        {"https://games.example/get/v2/?event=webviewsupport", P::load},
        {"https://games.example:443/help", P::load},
        {"https://other.example/faq", P::browser},
        {"http://games.example/plain", P::block},
        {"file:///etc/passwd", P::block},
        {"javascript:alert(1)", P::block},
        {"data:text/html,<b>x</b>", P::block},
        {"https://games.example.evil.example/", P::browser},
    };
    for (const auto& c : cases) EXPECT_EQ(nc::classifyPageUrl(c.url, base), c.expected) << c.url;
    // An http base, as with a local server, lets its own http pages load.
    EXPECT_EQ(nc::classifyPageUrl("http://127.0.0.1:8444/get/v2/", "http://127.0.0.1:8444"),
              P::load);
}

}  // namespace
