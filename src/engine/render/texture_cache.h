#pragma once

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/text_atlas.h"
#include "engine/render/texture.h"

struct SDL_Renderer;

namespace engine {
class RenderContext;
}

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
    // The same for display images: a small picture is drawn from the text atlas (see
    // ImageFrame::atlased); a large one from its own texture.
    ImageFrame picture(const std::string& path);
    // Where an atlased picture lies now: its texture and the offset of its pixels in it.
    const Texture* placePicture(RenderContext& context, AtlasPicture& picture, int& offsetX,
                                int& offsetY);

    // A filtered copy of a frame's pixels: its texture and where in it the copy lies. Copies
    // are drawn from the text atlas when they fit, so they share a batch with texts and shapes.
    struct Filtered {
        std::shared_ptr<Texture> texture;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        int width = 0, height = 0;
    };
    // A vertically blurred copy of the frame's pixels (upright, padded above and below by the
    // blur's reach), cached per frame, size and sigma. False when it cannot be made.
    bool blurredVertical(RenderContext& context, const ImageFrame& frame, float blurSize,
                         float sigma, Filtered& out);
    // A white copy of the frame keeping its alpha and stored orientation, for the brightness
    // filter.
    bool silhouette(RenderContext& context, const ImageFrame& frame, Filtered& out);

    std::shared_ptr<Texture> makeTexture(SDL_Surface* surface);
    // Takes ownership of a texture made on this cache's renderer.
    std::shared_ptr<Texture> adopt(SDL_Texture* texture, int width, int height);
    // The shared texture that texts are drawn from (made at first use).
    TextAtlas& textAtlas();
    SDL_Renderer* renderer() const { return renderer_; }
    // Logs "what: path" once per path.
    void reportMissing(const std::string& what, const std::string& path);
    void clear();
    // Forgets the pictures that nothing but the cache holds any more, and their filtered
    // copies (the scene manager calls this when a scene or overlay has gone), but for the most
    // recently let go up to keepBytes (pictures shown again soon are not decoded again).
    // Returns how many pictures went.
    int dropUnused();
    void setKeepBytes(size_t bytes) { keepBytes_ = bytes; }
    // Whether a picture of that path is loaded.
    bool holds(const std::string& path) const;

    // Starts decoding a picture on a worker thread, so that showing it later costs the frame
    // only its upload, not its decoding (a minigame's background). Nothing when it is loaded or
    // on its way already.
    void prefetch(const std::string& path);
    // Whether a picture is being (or has been) decoded ahead and is not shown yet.
    bool prefetching(const std::string& path) const { return prefetched_.count(path) > 0; }
    // A turn of the loop starts: the decoding the last one did on this thread (waits for a
    // worker's decoding included) is counted. A turn that decoded for longer than
    // kSlowDecodeMs says so in the log, with what it decoded. Then pictures that workers have
    // decoded are uploaded for up to kUploadBudgetMs, so the frame that first shows them finds
    // them ready.
    void frameStarted();
    static constexpr double kSlowDecodeMs = 8;
    static constexpr double kUploadBudgetMs = 4;
    double slowestFrameDecodeMs() const { return slowestDecodeMs_; }
    // What this turn has decoded (or waited for) so far, in order.
    const std::string& decodedThisTurn() const { return frameDecoded_; }

  private:
    struct FilteredCopy {
        std::string source;  // the picture it was made from
        SurfacePtr pixels;   // null: it could not be made
        TextAtlas::Slot slot;
        std::shared_ptr<Texture> own;  // when it does not fit the atlas
    };
    struct Decoded {
        SurfacePtr surface;
        bool opaque = false;  // known when the worker decoded it, or when asked for
    };
    SurfacePtr framePixels(const ImageFrame& frame);
    std::shared_ptr<Texture> keepTexture(const std::string& path, Decoded decoded);
    // The decoded pixels of a picture: from its prefetch when there is one (waiting for it if
    // it is still on its way), else decoded now.
    Decoded decode(const std::string& path, bool wantOpaque);
    // Starts decoding a picture on a worker when its size can be read from its file's header
    // (a PNG); false when it has to be decoded here and now.
    bool decodeAhead(const std::string& path, int& width, int& height);
    // A texture for a picture decoded ahead: its pixels are uploaded when first needed.
    std::shared_ptr<Texture> pendingTexture(const std::string& path, int width, int height);
    bool place(RenderContext& context, FilteredCopy& copy, Filtered& out);

    SDL_Renderer* renderer_;
    std::filesystem::path resourceDir_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, FilteredCopy> filtered_;
    std::map<std::string, std::shared_ptr<AtlasPicture>> pictures_;
    std::set<std::string> reported_;
    // Unused pictures kept, by when they were let go (dropUnused calls counted).
    std::map<std::string, uint64_t> unusedSince_;
    uint64_t dropCount_ = 0;
    size_t keepBytes_ = 24u << 20;
    std::map<std::string, std::future<Decoded>> prefetched_;
    // Textures decoded ahead and not uploaded yet, in the order they were asked for.
    std::vector<std::pair<std::weak_ptr<Texture>, std::string>> awaiting_;
    double frameDecodeMs_ = 0, slowestDecodeMs_ = 0;
    std::string frameDecoded_;
    std::shared_ptr<int> rendererAlive_ = std::make_shared<int>(0);
    std::unique_ptr<TextAtlas> textAtlas_;
};

}  // namespace engine
