/*
 * Picks the identifier in a fixed order: a non-empty override, then a plausible stored value, then
 * a fresh UUID that is written back for the next run.
 */
#include "game/app/device_id.h"

#include <cctype>
#include <cstdio>
#include <random>

#include "engine/files/files.h"

namespace game {

namespace {

constexpr const char* kFile = "deviceid";

// Accepts 1 to 128 letters, digits or hyphens. It does not demand the UUID shape, so a
// hand-written id is kept too.
bool plausibleId(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    for (const char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// Drops the newline that deviceIdentifier writes after the id; text of blanks alone becomes empty,
// which plausibleId then rejects.
std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

}  // namespace

std::string newUuid() {
    // Not the game's generator: the id must differ between installations, not follow a seed.
    std::random_device device;
    unsigned char bytes[16];
    for (auto& b : bytes) b = static_cast<unsigned char>(device() & 0xFF);
    // The high four bits become the version, 4: 0xAB turns into 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits become binary 10, the standard variant: 0xFF turns into 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 hyphens and the closing null make 37.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string deviceIdentifier(const std::filesystem::path& documentsDir,
                             const std::optional<std::string>& override) {
    // The override is returned as given, without the plausibleId test.
    if (override && !override->empty()) return *override;
    const auto path = documentsDir / kFile;
    if (const auto stored = engine::readFile(path)) {
        const std::string id = trimmed(*stored);
        if (plausibleId(id)) return id;
    }
    const std::string id = newUuid();
    // Unwritable documents: the id still holds for this run.
    engine::writeFileAtomic(path, id + "\n");
    return id;
}

}  // namespace game
