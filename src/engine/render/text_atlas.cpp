#include "engine/render/text_atlas.h"

#include <SDL.h>

#include <atomic>

#include "engine/render/render_context.h"

namespace engine {

namespace {

// Epochs are unique across every atlas, so a slot can never match another atlas's space.
uint64_t nextEpoch() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

constexpr int kPadding = 1;  // keeps linear filtering from bleeding between neighbours

}  // namespace

TextAtlas::TextAtlas(SDL_Renderer* renderer, std::weak_ptr<void> rendererAlive, int size)
    : renderer_(renderer), size_(size), epoch_(nextEpoch()) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, size);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        texture_ = std::make_shared<Texture>(t, size, size, std::move(rendererAlive));
        placeWhite();
    }
}

void TextAtlas::reset() {
    shelves_.clear();
    nextShelfY_ = 0;
    epoch_ = nextEpoch();
    placeWhite();
}

void TextAtlas::placeWhite() {
    // 4 x 4 white pixels: linear filtering at their centre reads pure white.
    constexpr int kSide = 4;
    Slot slot;
    hasWhite_ = false;
    if (!texture_ || !allocate(kSide, kSide, slot)) return;
    std::vector<uint32_t> white(kSide * kSide, 0xffffffffu);
    const SDL_Rect rect{slot.x, slot.y, kSide, kSide};
    if (SDL_UpdateTexture(texture_->sdl(), &rect, white.data(), kSide * 4) != 0) return;
    whiteU_ = (slot.x + kSide / 2.0f) / size_;
    whiteV_ = (slot.y + kSide / 2.0f) / size_;
    hasWhite_ = true;
}

bool TextAtlas::allocate(int w, int h, Slot& slot) {
    const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
    if (pw > size_ / 2 || ph > size_ / 2) return false;  // big pictures keep their own texture
    for (Shelf& s : shelves_) {
        if (ph <= s.height && ph * 4 >= s.height * 3 && s.used + pw <= size_) {
            slot = {epoch_, s.used + kPadding, s.y + kPadding, w, h};
            s.used += pw;
            return true;
        }
    }
    if (nextShelfY_ + ph > size_) return false;
    shelves_.push_back({nextShelfY_, ph, pw});
    slot = {epoch_, kPadding, nextShelfY_ + kPadding, w, h};
    nextShelfY_ += ph;
    return true;
}

bool TextAtlas::place(RenderContext& context, SDL_Surface* surface, Slot& slot, bool extendEdges) {
    if (!texture_ || !surface) return false;
    if (slot.epoch == epoch_) return true;
    if (!allocate(surface->w, surface->h, slot)) {
        // Full: start over. What was drawn this frame goes out first, with the old pixels.
        context.sendNow();
        reset();
        if (!allocate(surface->w, surface->h, slot)) return false;
    }
    // Upload with a transparent border, so the padding around the picture is clean.
    SurfacePtr padded(SDL_CreateRGBSurfaceWithFormat(
        0, slot.w + 2 * kPadding, slot.h + 2 * kPadding, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!padded) return false;
    SDL_FillRect(padded.get(), nullptr, 0);
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    SDL_Rect at{kPadding, kPadding, slot.w, slot.h};
    SDL_BlitSurface(surface, nullptr, padded.get(), &at);
    if (extendEdges && SDL_LockSurface(padded.get()) == 0) {
        auto px = [&](int x, int y) -> uint32_t& {
            return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(padded->pixels) +
                                               y * padded->pitch)[x];
        };
        const int w = padded->w, h = padded->h;
        for (int y = kPadding; y < h - kPadding; ++y) {
            px(0, y) = px(1, y);
            px(w - 1, y) = px(w - 2, y);
        }
        for (int x = 0; x < w; ++x) {
            px(x, 0) = px(x, 1);
            px(x, h - 1) = px(x, h - 2);
        }
        SDL_UnlockSurface(padded.get());
    }
    const SDL_Rect rect{slot.x - kPadding, slot.y - kPadding, padded->w, padded->h};
    if (SDL_UpdateTexture(texture_->sdl(), &rect, padded->pixels, padded->pitch) != 0) {
        slot.epoch = 0;
        return false;
    }
    return true;
}

}  // namespace engine
