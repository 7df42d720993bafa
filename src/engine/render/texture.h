#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SDL_Texture;
struct SDL_Surface;

namespace engine {

// A GPU texture owned by the renderer that made it.
class Texture {
  public:
    // rendererAlive expires when the renderer goes; SDL frees its textures then, so a texture
    // still held by game code afterwards is not freed twice.
    Texture(SDL_Texture* texture, int width, int height, std::weak_ptr<void> rendererAlive);
    // A texture of a known size whose pixels are still on their way (decoded on a worker):
    // `settle` gives it its pixels, once, at the first need of them (sdl(), opaque()) or
    // earlier through settle(), when the frame has time for the upload.
    Texture(int width, int height, std::weak_ptr<void> rendererAlive,
            std::function<void(Texture&)> settle);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    SDL_Texture* sdl() const {
        settle();
        return texture_;
    }
    // Whether the pixels have not arrived yet.
    bool pending() const { return static_cast<bool>(settle_); }
    void settle() const;
    int width() const { return width_; }
    int height() const { return height_; }
    // Unique for the life of the process: a new texture never takes an old one's id.
    uint64_t id() const { return id_; }
    // Takes another SDL texture in place of this one's (which is freed), keeping the object and
    // its id: whoever holds it draws from the new pixels.
    void replace(SDL_Texture* texture, int width, int height);
    // Counts the times its pixels were overwritten in place (replace(), an atlas starting over),
    // so a draw from it is not taken for the one on screen only because its coordinates match.
    uint64_t version() const { return version_; }
    void pixelsOverwritten() { ++version_; }
    // Every pixel fully opaque (known when it was made from pixels that were checked).
    bool opaque() const {
        settle();
        return opaque_;
    }
    void setOpaque(bool opaque) { opaque_ = opaque; }

  private:
    SDL_Texture* texture_ = nullptr;
    uint64_t id_;
    int width_;
    int height_;
    std::weak_ptr<void> rendererAlive_;
    uint64_t version_ = 0;
    bool opaque_ = false;
    mutable std::function<void(Texture&)> settle_;
};

// Frees an SDL surface.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A region of a texture that an image shows: a whole picture or one sprite-sheet frame. The
// stored pixels may be trimmed (they cover only part of the untrimmed source box) and rotated
// (stored turned 90 degrees clockwise, as TexturePacker does).
struct AtlasPicture;

struct ImageFrame {
    std::shared_ptr<Texture> texture;  // null: the picture is missing (draws a placeholder)
    // A small picture drawn from the text atlas: its pixels and place there. The source
    // coordinates below are then within the picture; texture is the atlas.
    std::shared_ptr<AtlasPicture> atlased;
    std::string path;                            // the picture file (filters read its pixels)
    std::string name;                            // frame name, empty for a whole picture
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;  // region in the texture as stored
    bool rotated = false;
    float sourceW = 0, sourceH = 0;                    // untrimmed size
    float trimX = 0, trimY = 0, trimW = 0, trimH = 0;  // stored pixels within the untrimmed box

    bool missing() const { return !texture; }
    // Identity of the pixels for filter caches.
    std::string key() const;
};

}  // namespace engine
