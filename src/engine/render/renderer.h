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
    // The same in two steps: record the frame (nothing is drawn yet) and tell how it looks,
    // then send it to the current target, or discard it when the target already shows it.
    // A frame that custom drawing has partly sent already must be sent.
    const FrameSignature& record(const Group& root, const Affine& contentToTarget);
    bool partlySent() const { return context_.partlySent(); }
    int send();
    // send() for the screen, redrawing only what changed where the screen keeps its picture
    // (RenderContext::sendToScreen).
    int sendToScreen(bool whole) { return context_.sendToScreen(whole); }
    void setKeepsPicture(bool keeps) { context_.setKeepsPicture(keeps); }
    void discard();
    // Draws root at content resolution into an offscreen texture and reads it back.
    Pixels renderToPixels(const Group& root, int width = 720, int height = 1280);
    // The same into an existing picture, reusing its memory (false when reading back fails).
    bool renderToPixels(const Group& root, Pixels& into, int width = 720, int height = 1280);
    // Draws picture once into a texture of its own, width x height content units at scale
    // texels a unit, for what costs a frame more drawn piece by piece than as one picture (a
    // strip of shapes and texts that only moves). For pictures that paint every point: what
    // they leave clear comes out black. The frame's box is width x height; missing() when no
    // texture can be drawn into.
    ImageFrame bake(const Group& picture, int width, int height, float scale = 1);
    SDL_Renderer* sdl() const { return renderer_; }
    RenderContext& context() { return context_; }

  private:
    void drawObject(const DisplayObject& object, const Affine& parentTransform, float parentAlpha,
                    const RectF& parentClip, bool decoration);
    // The last object in drawing order that paints the whole target opaquely (a picture, or a
    // group that says its children do): nothing drawn before it can be seen, so it is not drawn
    // (a full-screen minigame over the machine). Searched from the top down and no further
    // than the first one found, so nothing under it is asked about its pixels (a picture
    // still being decoded under the splash stays undisturbed). True when found.
    bool findCover(const DisplayObject& object, const Affine& parentTransform, float parentAlpha,
                   bool clipped, const RectF& target);

    const DisplayObject* cover_ = nullptr;
    bool beforeCover_ = false;

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    RenderContext context_;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
};

}  // namespace engine
