#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

class TextureCache;

// A sprite sheet: one picture and a frame table in TexturePacker's JSON ("frames" as an array of
// {filename, frame, rotated, trimmed, spriteSourceSize, sourceSize} or as an object keyed by
// file name; "meta.image" names the picture beside the JSON). Frames are numbered from 1 in
// table order and can be looked up by name (with or without the file extension).
class SpriteSheet {
  public:
    // Loads the table and its picture. A missing or malformed table gives an empty sheet (one
    // log line); a missing picture gives frames that draw placeholders.
    static std::shared_ptr<SpriteSheet> load(TextureCache& textures,
                                             const std::filesystem::path& jsonPath,
                                             const std::filesystem::path& imagePath = {});
    // Builds a sheet from an already parsed table (for tools and tests).
    static std::shared_ptr<SpriteSheet> fromJson(TextureCache& textures,
                                                 const nlohmann::json& table,
                                                 const std::filesystem::path& imagePath);

    size_t frameCount() const { return frames_.size(); }
    // Frame by number (1-based); a missing frame comes back with no texture (a placeholder).
    ImageFrame frame(int index) const;
    std::optional<int> frameIndex(const std::string& name) const;
    const std::string& frameName(int index) const;
    const std::filesystem::path& imagePath() const { return imagePath_; }

  private:
    std::shared_ptr<Texture> texture_;
    std::filesystem::path imagePath_;
    std::vector<ImageFrame> frames_;
    std::unordered_map<std::string, int> index_;
    mutable std::set<int> reported_;  // missing frames already logged
};

}  // namespace engine
