/*
 * Keeps a Texture object and its id stable while the SDL texture behind it arrives late or is
 * swapped. A pending texture holds a callback that settle() runs at most once. The SDL texture is
 * freed only while its renderer is alive.
 */
#include "engine/render/texture.h"

#include <SDL.h>

#include <atomic>

namespace engine {

namespace {

uint64_t nextId() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

}  // namespace

Texture::Texture(SDL_Texture* texture, int width, int height, std::weak_ptr<void> rendererAlive)
    : texture_(texture),
      id_(nextId()),
      width_(width),
      height_(height),
      rendererAlive_(std::move(rendererAlive)) {}

Texture::Texture(int width, int height, std::weak_ptr<void> rendererAlive,
                 std::function<void(Texture&)> settle)
    : id_(nextId()),
      width_(width),
      height_(height),
      rendererAlive_(std::move(rendererAlive)),
      settle_(std::move(settle)) {}

void Texture::settle() const {
    if (!settle_) return;
    // Emptied before the call, so a callback that reads sdl() or opaque() on this texture does not
    // enter itself again.
    auto settle = std::move(settle_);
    settle_ = nullptr;
    // Textures are only ever made as non-const objects; settling fills in what was pending.
    settle(const_cast<Texture&>(*this));
}

Texture::~Texture() {
    if (texture_ && !rendererAlive_.expired()) SDL_DestroyTexture(texture_);
}

void Texture::replace(SDL_Texture* texture, int width, int height) {
    // Passing the texture already held does not free it; only the size and version change.
    if (texture_ && texture_ != texture && !rendererAlive_.expired()) SDL_DestroyTexture(texture_);
    texture_ = texture;
    ++version_;
    width_ = width;
    height_ = height;
}

void SurfaceDeleter::operator()(SDL_Surface* surface) const {
    SDL_FreeSurface(surface);
}

std::string ImageFrame::key() const {
    return path + "#" + name + "@" + std::to_string(srcX) + "," + std::to_string(srcY);
}

}  // namespace engine
