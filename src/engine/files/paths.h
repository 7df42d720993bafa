#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace engine {

// The two places the game reads and writes: the resource directory (read-only pictures, sounds,
// machine data) and the documents directory (records).
class Files {
  public:
    Files(std::filesystem::path resourceDir, std::filesystem::path documentsDir);

    const std::filesystem::path& resourceDir() const { return resourceDir_; }
    const std::filesystem::path& documentsDir() const { return documentsDir_; }

    // A relative path under the directory; nullopt for an absolute path or one that climbs out
    // with "..", so names that come from data or a server can never reach other files.
    std::optional<std::filesystem::path> resourcePath(std::string_view relative) const;
    std::optional<std::filesystem::path> documentsPath(std::string_view relative) const;

  private:
    std::filesystem::path resourceDir_;
    std::filesystem::path documentsDir_;
};

// $XDG_DATA_HOME/orvanti, else ~/.local/share/orvanti (else ./orvanti-data when HOME is unset).
std::filesystem::path defaultDocumentsDir();

// A relative path joined under base, or nullopt when it is absolute or leaves base.
std::optional<std::filesystem::path> pathInside(const std::filesystem::path& base,
                                                std::string_view relative);

}  // namespace engine
