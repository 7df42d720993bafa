#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

struct SDL_Renderer;

namespace engine {

class RenderContext;

// One big texture that holds the pictures of many texts, so that texts draw as one batch
// instead of one draw call each. Pictures are packed bottom-left on a skyline and space is never
// given back one by one: when the atlas is full it starts over empty, and every text puts its
// picture in again the next time it is drawn.
//
// The texture is as wide as it can be and only as high as the pictures drawn together need: it
// starts at a strip of minHeight rows and grows by that much (up to maxHeight) when it fills up
// again within a frame or two of starting over, that is when one frame's pictures do not fit.
// shrink() goes back to the first strip (when a scene has gone). The Texture object stays the
// same through growing and shrinking; only its pixels and height change.
class TextAtlas {
  public:
    struct Slot {
        uint64_t epoch = 0;  // 0: not placed
        int x = 0, y = 0, w = 0, h = 0;
    };

    TextAtlas(SDL_Renderer* renderer, std::weak_ptr<void> rendererAlive, int width = 2048,
              int minHeight = 512, int maxHeight = 2048);

    // Makes sure the surface's pixels are in the atlas for slot (placing them if the slot is
    // stale). Returns false when the picture does not fit (draw it from its own texture).
    // extendEdges repeats the picture's border pixels into the padding, so a scaled picture
    // samples its own edge there as from a texture of its own (texts keep a clear border).
    bool place(RenderContext& context, SDL_Surface* surface, Slot& slot, bool extendEdges = false);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Texture coordinates of a white texel in the atlas: untextured shapes draw through it, so
    // they share a batch with the texts around them. They change when the atlas grows.
    float whiteU() const { return whiteU_; }
    float whiteV() const { return whiteV_; }
    bool hasWhite() const { return hasWhite_; }

    // A frame starts being recorded.
    void frameStarted() { ++frame_; }
    // Back to the first strip, empty (everything is placed again when next drawn).
    void shrink();
    int height() const { return height_; }
    // The largest picture it takes: half its width and half its largest height.
    int maxPictureWidth() const;
    int maxPictureHeight() const;

  private:
    bool allocate(int w, int h, Slot& slot);
    void reset();
    bool resize(int height);
    void placeWhite();

    // The skyline: the top edge of what is packed, as runs from left to right.
    struct Run {
        int x = 0, y = 0, width = 0;
    };
    SDL_Renderer* renderer_;
    std::weak_ptr<void> rendererAlive_;
    std::shared_ptr<Texture> texture_;
    int width_, minHeight_, maxHeight_, height_ = 0;
    std::vector<Run> skyline_;
    uint64_t epoch_ = 0;
    uint64_t frame_ = 0, resetFrame_ = 0;
    bool everReset_ = false;
    float whiteU_ = 0, whiteV_ = 0;
    bool hasWhite_ = false;
};

// A small picture kept in memory and put in the text atlas when drawn (again after the atlas
// has started over), so pictures, texts and shapes share batches.
struct AtlasPicture {
    SurfacePtr pixels;
    int width = 0, height = 0;  // known before the pixels are
    std::string pending;        // the picture whose pixels are still being decoded, if any
    TextAtlas::Slot slot;
    std::shared_ptr<Texture> own;  // made when it does not fit the atlas
};

}  // namespace engine
