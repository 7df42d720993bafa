#include "engine/render/text_atlas.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "engine/render/render_context.h"

namespace engine {

namespace {

// Epochs are unique across every atlas, so a slot can never match another atlas's space.
uint64_t nextEpoch() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

constexpr int kPadding = 1;  // keeps linear filtering from bleeding between neighbours

SDL_Texture* newAtlasTexture(SDL_Renderer* renderer, int width, int height) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       width, height);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

}  // namespace

TextAtlas::TextAtlas(SDL_Renderer* renderer, std::weak_ptr<void> rendererAlive, int width,
                     int minHeight, int maxHeight)
    : renderer_(renderer),
      rendererAlive_(std::move(rendererAlive)),
      width_(width),
      minHeight_(std::max(1, std::min(minHeight, maxHeight))),
      maxHeight_(std::max(minHeight, maxHeight)) {
    resize(minHeight_);
}

int TextAtlas::maxPictureWidth() const {
    return width_ / 2 - 2 * kPadding;
}

int TextAtlas::maxPictureHeight() const {
    return maxHeight_ / 2 - 2 * kPadding;
}

bool TextAtlas::resize(int height) {
    // The old pixels go first, so the two never take memory at once.
    if (texture_) texture_->replace(nullptr, 0, 0);
    height_ = 0;
    SDL_Texture* t = newAtlasTexture(renderer_, width_, height);
    if (!t && height > minHeight_) t = newAtlasTexture(renderer_, width_, height = minHeight_);
    if (!t) return false;
    if (texture_)
        texture_->replace(t, width_, height);
    else
        texture_ = std::make_shared<Texture>(t, width_, height, rendererAlive_);
    height_ = height;
    reset();
    return true;
}

void TextAtlas::reset() {
    // New pictures go where old ones were.
    if (texture_) texture_->pixelsOverwritten();
    skyline_.assign(1, Run{0, 0, width_});
    epoch_ = nextEpoch();
    placeWhite();
}

void TextAtlas::shrink() {
    if (height_ > minHeight_) {
        resize(minHeight_);
        everReset_ = false;
    }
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
    whiteU_ = (slot.x + kSide / 2.0f) / width_;
    whiteV_ = (slot.y + kSide / 2.0f) / height_;
    hasWhite_ = true;
}

bool TextAtlas::allocate(int w, int h, Slot& slot) {
    const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
    if (w > maxPictureWidth() || h > maxPictureHeight()) return false;  // keeps its own texture
    // Bottom-left: the lowest place, then the one that leaves the least room under it.
    int bestY = INT_MAX, bestWaste = INT_MAX;
    size_t best = skyline_.size();
    for (size_t i = 0; i < skyline_.size(); ++i) {
        const int x = skyline_[i].x;
        if (x + pw > width_) break;
        int y = 0;
        for (size_t j = i; j < skyline_.size() && skyline_[j].x < x + pw; ++j)
            y = std::max(y, skyline_[j].y);
        if (y + ph > height_) continue;
        int waste = 0;
        for (size_t j = i; j < skyline_.size() && skyline_[j].x < x + pw; ++j) {
            const int right = std::min(skyline_[j].x + skyline_[j].width, x + pw);
            waste += (y - skyline_[j].y) * (right - std::max(skyline_[j].x, x));
        }
        if (y < bestY || (y == bestY && waste < bestWaste)) {
            bestY = y;
            bestWaste = waste;
            best = i;
        }
    }
    if (best == skyline_.size()) return false;
    const int x = skyline_[best].x;
    // The new run covers [x, x + pw); runs under it are cut or removed.
    std::vector<Run> next;
    next.reserve(skyline_.size() + 2);
    for (size_t i = 0; i < best; ++i) next.push_back(skyline_[i]);
    next.push_back({x, bestY + ph, pw});
    for (size_t i = best; i < skyline_.size(); ++i) {
        const Run& r = skyline_[i];
        const int right = r.x + r.width;
        if (right <= x + pw) continue;
        const int left = std::max(r.x, x + pw);
        next.push_back({left, r.y, right - left});
    }
    // Neighbours at the same height are one run.
    skyline_.clear();
    for (const Run& r : next) {
        if (!skyline_.empty() && skyline_.back().y == r.y)
            skyline_.back().width += r.width;
        else
            skyline_.push_back(r);
    }
    slot = {epoch_, x + kPadding, bestY + kPadding, w, h};
    return true;
}

bool TextAtlas::place(RenderContext& context, SDL_Surface* surface, Slot& slot, bool extendEdges) {
    if (!texture_ || !texture_->sdl() || !surface) return false;
    if (slot.epoch == epoch_) return true;
    if (!allocate(surface->w, surface->h, slot)) {
        if (surface->w > maxPictureWidth() || surface->h > maxPictureHeight()) return false;
        // Full: start over, in a taller texture when the last start was only a frame or two
        // ago (this frame's pictures do not fit) or the picture is taller than the texture.
        // What was drawn this frame goes out first, with the old pixels.
        context.sendNow();
        const bool crowded = everReset_ && frame_ - resetFrame_ <= 2;
        everReset_ = true;
        resetFrame_ = frame_;
        int wanted = crowded ? height_ + minHeight_ : height_;
        while (wanted < surface->h + 2 * kPadding) wanted += minHeight_;
        wanted = std::min(wanted, maxHeight_);
        if (wanted > height_) {
            if (!resize(wanted)) return false;
        } else {
            reset();
        }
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
