/*
 * Turns a tree of display objects into draw calls in two phases: record() fills context_ by
 * walking the tree, then send() submits the result or discard() drops it. The tree is walked
 * twice. findCover() goes from the top down for an object that hides what is drawn before it, and
 * drawObject() goes in drawing order, skipping leaves until it reaches that object. cover_ and
 * beforeCover_ carry the answer between the walks. bake() and renderToPixels() aim SDL at a
 * texture, run a whole frame and then put the previous target back.
 */
#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/display/geometry.h"
#include "engine/display/group.h"
#include "engine/render/texture_cache.h"

namespace engine {

Renderer::Renderer(SDL_Renderer* renderer, TextureCache& textures)
    : renderer_(renderer), textures_(textures), context_(renderer, textures) {}

Renderer::~Renderer() {
    // SDL frees a renderer's textures along with it, so this object has to go before the
    // SDL_Renderer does.
    if (target_) SDL_DestroyTexture(target_);
}

int Renderer::drawFrame(const Group& root, const Affine& contentToTarget) {
    record(root, contentToTarget);
    return send();
}

const FrameSignature& Renderer::record(const Group& root, const Affine& contentToTarget) {
    context_.beginFrame();
    textures_.textAtlas().frameStarted();
    // Last frame's object may be gone by now, and findCover() writes the pointer only when it
    // succeeds.
    cover_ = nullptr;
    const Vec2 a = contentToTarget.apply({0, 0});
    const Vec2 b = contentToTarget.apply({kContentWidth, kContentHeight});
    // The two mapped corners are sorted, so a mirroring transform still gives a target with
    // positive size.
    findCover(root, contentToTarget, 1.0f, false,
              {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)});
    beforeCover_ = cover_ != nullptr;
    drawObject(root, contentToTarget, 1.0f, {}, false);
    beforeCover_ = false;
    return context_.signature();
}

bool Renderer::findCover(const DisplayObject& object, const Affine& parentTransform,
                         float parentAlpha, bool clipped, const RectF& target) {
    if (!object.isVisible) return false;
    const float alpha = parentAlpha * object.alpha;
    if (alpha <= 0.0f) return false;
    const Affine transform = parentTransform * object.localTransform();
    // Upright, untouched by blending or clipping, and over the whole target.
    auto covers = [&] {
        if (clipped || alpha < 1.0f || object.blendMode != BlendMode::normal ||
            std::abs(transform.b) > 1e-4f || std::abs(transform.c) > 1e-4f)
            return false;
        const RectF box = object.localBounds();
        const Vec2 p = transform.apply({box.x, box.y});
        const Vec2 q = transform.apply({box.right(), box.bottom()});
        // A negative scale swaps the corners, hence the sorting. The half-pixel slack below
        // absorbs rounding: on a target from 0 to 720, a box from 0.4 to 719.6 still covers.
        const float l = std::min(p.x, q.x), r = std::max(p.x, q.x);
        const float t = std::min(p.y, q.y), bt = std::max(p.y, q.y);
        return l <= target.x + 0.5f && t <= target.y + 0.5f && r >= target.right() - 0.5f &&
               bt >= target.bottom() - 0.5f;
    };
    if (!object.isGroup()) {
        // The box first: only a picture over the whole target is asked about its pixels.
        if (covers() && object.drawsOpaqueBox()) {
            cover_ = &object;
            return true;
        }
        return false;
    }
    const auto& group = static_cast<const Group&>(object);
    // A clip anywhere above rules an object out as cover, since the clip might cut it short of the
    // target.
    const bool childrenClipped = clipped || !group.clipRect().empty();
    const auto& children = group.children();
    // Later children are drawn on top, so the reverse order meets the topmost cover first.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (findCover(**child, transform, alpha, childrenClipped, target)) return true;
    // The group's own box lies under its children.
    if (group.paintsItsBox && covers()) {
        cover_ = &object;
        return true;
    }
    return false;
}

int Renderer::send() {
    return context_.send();
}

void Renderer::discard() {
    context_.discard();
}

void Renderer::drawObject(const DisplayObject& object, const Affine& parentTransform,
                          float parentAlpha, const RectF& parentClip, bool decoration) {
    if (!object.isVisible) return;
    const float alpha = parentAlpha * object.alpha;
    if (alpha <= 0.0f) return;
    const Affine transform = parentTransform * object.localTransform();
    // Inherited by the whole subtree: once an ancestor is decoration, no descendant can turn it
    // off.
    decoration = decoration || object.drawsAsDecoration();
    context_.setDecoration(decoration);
    if (!object.isGroup()) {
        // Only leaves are skipped. Groups are still entered, because the cover may be among their
        // descendants.
        if (beforeCover_) {
            if (&object != cover_) return;  // hidden under the cover
            beforeCover_ = false;
        }
        context_.setState(transform, alpha);
        context_.noteObject(&object, decoration);
        object.draw(context_);
        return;
    }
    // A group that is itself the cover is drawn with all its children, which lie over its box.
    if (beforeCover_ && &object == cover_) beforeCover_ = false;
    const auto& group = static_cast<const Group&>(object);
    RectF clip = parentClip;
    const RectF clipBox = group.clipRect();
    if (!clipBox.empty()) {
        const Vec2 pts[4] = {transform.apply({clipBox.x, clipBox.y}),
                             transform.apply({clipBox.right(), clipBox.y}),
                             transform.apply({clipBox.right(), clipBox.bottom()}),
                             transform.apply({clipBox.x, clipBox.bottom()})};
        // All four corners count because the group may be turned: a 100 x 50 clip turned by 90
        // degrees becomes 50 x 100. At other angles the clip is the upright box around the turned
        // one.
        float l = pts[0].x, r = l, t = pts[0].y, b = t;
        for (const Vec2& p : pts) {
            l = std::min(l, p.x);
            r = std::max(r, p.x);
            t = std::min(t, p.y);
            b = std::max(b, p.y);
        }
        // Whole pixels, as a scissor box would cut.
        float x0 = std::round(l), y0 = std::round(t), x1 = std::round(r), y1 = std::round(b);
        // An empty parent clip means unclipped, so there is nothing to intersect. Otherwise 10 to
        // 110 inside a parent's 50 to 200 leaves 50 to 110.
        if (!parentClip.empty()) {
            x0 = std::max(x0, parentClip.x);
            y0 = std::max(y0, parentClip.y);
            x1 = std::min(x1, parentClip.right());
            y1 = std::min(y1, parentClip.bottom());
        }
        // Leaving here also keeps an empty rectangle from being passed down, where it would read
        // as no clip at all.
        if (x1 <= x0 || y1 <= y0) return;  // nothing of it is visible
        clip = {x0, y0, x1 - x0, y1 - y0};
    }
    context_.setClip(clip);
    context_.setState(transform, alpha);
    group.draw(context_);
    for (const auto& child : group.children())
        drawObject(*child, transform, alpha, clip, decoration);
    // Leaves never set a clip themselves, so the siblings drawn next depend on this being put
    // back.
    context_.setClip(parentClip);
}

// Records into the same context_ as normal frames, so it must not run between record() and send().
// Width and height must be positive, as both are divisors below.
ImageFrame Renderer::bake(const Group& picture, int width, int height, float scale) {
    ImageFrame frame;
    const int w = std::max(1, static_cast<int>(std::ceil(width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(height * scale)));
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!texture) return frame;
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, texture) != 0) {
        SDL_DestroyTexture(texture);
        return frame;
    }
    // The scale comes from the rounded size, so the picture fills the texture to its edges: width
    // 101 at scale 0.5 gives 51 texels and a factor of 51/101, not 0.5.
    drawFrame(picture,
              Affine::scale(static_cast<float>(w) / width, static_cast<float>(h) / height));
    SDL_SetRenderTarget(renderer_, previous);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    frame.texture = textures_.adopt(texture, w, h);
    frame.srcW = w;
    frame.srcH = h;
    // The source region is in texels, but the untrimmed size stays in content units, so scale
    // changes sharpness and not layout.
    frame.sourceW = frame.trimW = static_cast<float>(width);
    frame.sourceH = frame.trimH = static_cast<float>(height);
    return frame;
}

Pixels Renderer::renderToPixels(const Group& root, int width, int height) {
    Pixels pixels;
    renderToPixels(root, pixels, width, height);
    return pixels;
}

bool Renderer::renderToPixels(const Group& root, Pixels& pixels, int width, int height) {
    // The texture is kept between calls and made again only for a new size or after a failed
    // creation.
    if (!target_ || targetW_ != width || targetH_ != height) {
        if (target_) SDL_DestroyTexture(target_);
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                    width, height);
        targetW_ = width;
        targetH_ = height;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    const bool useTarget = target_ && SDL_SetRenderTarget(renderer_, target_) == 0;
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer_, &viewport);
    if (!useTarget && (viewport.w != width || viewport.h != height)) {
        // No render targets (rare): draw into the output scaled to the requested size.
        drawFrame(root, Affine::scale(static_cast<float>(viewport.w) / width,
                                      static_cast<float>(viewport.h) / height));
    } else {
        drawFrame(root, Affine{});
    }
    // Without a render target the picture comes back at the viewport's size, which can differ from
    // the one requested.
    pixels.width = useTarget ? width : viewport.w;
    pixels.height = useTarget ? height : viewport.h;
    pixels.rgba.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
    // Reads from the current target, so this has to come before the previous one is restored.
    const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                           pixels.rgba.data(), pixels.width * 4) == 0;
    // Empty rgba marks the failure for callers of the overload that returns Pixels, which drops
    // this result.
    if (!read) pixels.rgba.clear();
    if (useTarget) SDL_SetRenderTarget(renderer_, previous);
    return read;
}

}  // namespace engine
