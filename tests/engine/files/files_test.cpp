/*
 * Runs the file helpers against a real temporary directory and checks Base64 and path handling by
 * value. The main concern is that a record is either replaced whole or left as it was, and that
 * names taken from data cannot lead out of their directory.
 */
#include "engine/files/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/files/base64.h"
#include "engine/files/paths.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("orvanti-files-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(FilesTest, AWriteInterruptedBeforeItsRenameLeavesTheOriginalIntact) {
    const fs::path record = dir / "gamestore.json";
    nlohmann::ordered_json old = {{"credits", 1000}, {"level", 3}};
    ASSERT_TRUE(engine::writeJsonFile(record, old));
    const auto before = engine::readFile(record);

    fs::path leftover;
    // The callback runs between writing the temporary file and renaming it; returning false
    // abandons the write. The text is cut-off JSON, so it could not pass for the old record if it
    // got through.
    const bool ok = engine::writeFileAtomic(record, R"({"credits": 5)", [&](const fs::path& temp) {
        leftover = temp;
        EXPECT_TRUE(fs::exists(temp));  // the new bytes are on disk beside the record
        return false;                   // ... and here the power goes
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine::readFile(record), before);
    EXPECT_EQ(engine::readJsonFile(record), old);
    // A rename replaces a file in one step only within one file system, hence the temporary file
    // beside the record.
    EXPECT_EQ(leftover.parent_path(), record.parent_path());

    // A completed write replaces the record whole and leaves nothing else behind.
    nlohmann::ordered_json next = {{"zeta", 1}, {"alpha", 2}};
    // Cleared away so that the entry count below shows just what the completed write leaves.
    fs::remove(leftover);
    ASSERT_TRUE(engine::writeJsonFile(record, next));
    // "zeta" before "alpha" shows that neither writing nor reading sorts the keys.
    EXPECT_EQ(engine::readJsonFile(record)->dump(), R"({"zeta":1,"alpha":2})");  // order kept
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Base64, Rfc4648TestVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(engine::base64Encode(plain), encoded);
        EXPECT_EQ(engine::base64Decode(encoded), plain);
    }
    // The length is passed because the first byte is zero, where a C string would end.
    const std::string bytes("\x00\xff\x10\x80", 4);
    EXPECT_EQ(engine::base64Decode(engine::base64Encode(bytes)), bytes);
    EXPECT_FALSE(engine::base64Decode("Zm9v!"));
    // One Base64 character carries 6 bits, too few for a byte.
    EXPECT_FALSE(engine::base64Decode("Z"));
}

TEST(Paths, NamesFromDataStayInsideTheirDirectory) {
    const std::pair<const char*, bool> cases[] = {
        {"gamestore.json", true}, {"a/b/../c.png", true}, {"../etc/passwd", false},
        {"/etc/passwd", false},   {"a/../../x", false},   {"", false},
    };
    // What counts is where the name ends up: "a/b/../c.png" resolves to a/c.png inside the base,
    // while "a/../../x" climbs one level above it.
    for (const auto& [name, inside] : cases)
        EXPECT_EQ(engine::pathInside("/base", name).has_value(), inside) << name;
    EXPECT_EQ(*engine::pathInside("/base", "a/./b.json"), fs::path("/base/a/b.json"));
}

TEST(Paths, DocumentsDefaultToTheXdgDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied, because the pointer from getenv may not survive the setenv below.
    const std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(engine::defaultDocumentsDir(), fs::path("/tmp/xdg/orvanti"));
    unsetenv("XDG_DATA_HOME");
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(engine::defaultDocumentsDir(), fs::path(home) / ".local/share/orvanti");
    }
    // A variable that was unset at the start stays unset instead of coming back as an empty
    // string.
    if (saved) setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

}  // namespace
