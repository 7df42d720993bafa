#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/render/text_atlas.h"
#include "engine/render/texture.h"

struct SDL_Renderer;

namespace engine {

// Pictures loaded once per path, and the filtered copies made from them. Paths are absolute or
// under the resource directory. A missing picture is reported with one log line and gives null.
class TextureCache {
  public:
    TextureCache(SDL_Renderer* renderer, std::filesystem::path resourceDir);
    ~TextureCache();

    std::filesystem::path resolve(const std::string& path) const;
    std::shared_ptr<Texture> get(const std::string& path);
    // The whole picture as an image frame (frame.missing() when it could not be loaded).
    ImageFrame frame(const std::string& path);

    // A vertically blurred copy of the frame's pixels, cached per frame, size and sigma.
    std::shared_ptr<Texture> blurredVertical(const ImageFrame& frame, float blurSize, float sigma);
    // A white copy of the frame keeping its alpha, for the brightness filter.
    std::shared_ptr<Texture> silhouette(const ImageFrame& frame);

    std::shared_ptr<Texture> makeTexture(SDL_Surface* surface);
    // The shared texture that texts are drawn from (made at first use).
    TextAtlas& textAtlas();
    SDL_Renderer* renderer() const { return renderer_; }
    // Logs "what: path" once per path.
    void reportMissing(const std::string& what, const std::string& path);
    void clear();

  private:
    SurfacePtr framePixels(const ImageFrame& frame);

    SDL_Renderer* renderer_;
    std::filesystem::path resourceDir_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, std::shared_ptr<Texture>> filtered_;
    std::set<std::string> reported_;
    std::shared_ptr<int> rendererAlive_ = std::make_shared<int>(0);
    std::unique_ptr<TextAtlas> textAtlas_;
};

}  // namespace engine
