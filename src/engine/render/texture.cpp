#include "engine/render/texture.h"

#include <SDL.h>

namespace engine {

Texture::Texture(SDL_Texture* texture, int width, int height, std::weak_ptr<void> rendererAlive)
    : texture_(texture), width_(width), height_(height), rendererAlive_(std::move(rendererAlive)) {}

Texture::~Texture() {
    if (texture_ && !rendererAlive_.expired()) SDL_DestroyTexture(texture_);
}

void SurfaceDeleter::operator()(SDL_Surface* surface) const {
    SDL_FreeSurface(surface);
}

std::string ImageFrame::key() const {
    return path + "#" + name + "@" + std::to_string(srcX) + "," + std::to_string(srcY);
}

}  // namespace engine
