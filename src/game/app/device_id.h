#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace game {

// This installation's device identifier: a random UUID made once and kept in the documents
// directory (file "deviceid"), so it is stable per installation and per machine. A given
// override (--device-id) wins and is not stored.
std::string deviceIdentifier(const std::filesystem::path& documentsDir,
                             const std::optional<std::string>& override = std::nullopt);

// A random version-4 UUID in its usual text form.
std::string newUuid();

}  // namespace game
