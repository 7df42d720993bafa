#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/texture.h"

struct SDL_Renderer;

namespace engine {

class RenderContext;

// One big texture that holds the pictures of many texts, so that texts draw as one batch
// instead of one draw call each. Space is handed out on shelves and never given back one by
// one: when the atlas is full it starts over empty, and every text puts its picture in again
// the next time it is drawn.
class TextAtlas {
  public:
    struct Slot {
        uint64_t epoch = 0;  // 0: not placed
        int x = 0, y = 0, w = 0, h = 0;
    };

    TextAtlas(SDL_Renderer* renderer, std::weak_ptr<void> rendererAlive, int size = 2048);

    // Makes sure the surface's pixels are in the atlas for slot (placing them if the slot is
    // stale). Returns false when the picture does not fit (draw it from its own texture).
    // extendEdges repeats the picture's border pixels into the padding, so a scaled picture
    // samples its own edge there as from a texture of its own (texts keep a clear border).
    bool place(RenderContext& context, SDL_Surface* surface, Slot& slot, bool extendEdges = false);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Texture coordinates of a white texel in the atlas: untextured shapes draw through it, so
    // they share a batch with the texts around them.
    float whiteU() const { return whiteU_; }
    float whiteV() const { return whiteV_; }
    bool hasWhite() const { return hasWhite_; }

  private:
    bool allocate(int w, int h, Slot& slot);
    void reset();
    void placeWhite();

    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    SDL_Renderer* renderer_;
    std::shared_ptr<Texture> texture_;
    int size_;
    std::vector<Shelf> shelves_;
    int nextShelfY_ = 0;
    uint64_t epoch_ = 0;
    float whiteU_ = 0, whiteV_ = 0;
    bool hasWhite_ = false;
};

// A small picture kept in memory and put in the text atlas when drawn (again after the atlas
// has started over), so pictures, texts and shapes share batches.
struct AtlasPicture {
    SurfacePtr pixels;
    TextAtlas::Slot slot;
    std::shared_ptr<Texture> own;  // made when it does not fit the atlas
};

}  // namespace engine
