#pragma once

#include <memory>

#include "engine/display/geometry.h"
#include "engine/render/pixels.h"
#include "engine/render/render_context.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Group;
class DisplayObject;
class TextureCache;

// Walks the display tree and draws it with SDL's renderer.
class Renderer {
  public:
    Renderer(SDL_Renderer* renderer, TextureCache& textures);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws root with content coordinates mapped by contentToTarget (the letterbox), onto the
    // current target, after clearing it to black. Returns the draw calls it sent.
    int drawFrame(const Group& root, const Affine& contentToTarget);
    // Draws root at content resolution into an offscreen texture and reads it back.
    Pixels renderToPixels(const Group& root, int width = 720, int height = 1280);
    // The same into an existing picture, reusing its memory (false when reading back fails).
    bool renderToPixels(const Group& root, Pixels& into, int width = 720, int height = 1280);
    SDL_Renderer* sdl() const { return renderer_; }
    RenderContext& context() { return context_; }

  private:
    void drawObject(const DisplayObject& object, const Affine& parentTransform, float parentAlpha);

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    RenderContext context_;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    struct Clip {
        bool active = false;
        int x = 0, y = 0, w = 0, h = 0;
    };
    Clip clip_;
};

}  // namespace engine
