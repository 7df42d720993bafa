#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/display/geometry.h"
#include "engine/display/paint.h"
#include "engine/render/texture.h"

struct SDL_Renderer;

namespace engine {

class TextureCache;

struct Vertex {
    Vec2 position;  // own coordinates of the object being drawn
    Color color;
    Vec2 uv;  // texture coordinates 0..1 (ignored without a texture)
};

// What a display object draws with. Positions are in the object's own coordinates; the context
// applies the object's transform, the letterbox and the inherited opacity. Custom display
// objects (particles, say) draw through drawTriangles().
class RenderContext {
  public:
    RenderContext(SDL_Renderer* renderer, TextureCache& textures);

    const Affine& transform() const { return transform_; }
    float alpha() const { return alpha_; }  // inherited opacity, times the vertex colours' alpha
    // The SDL renderer, for drawing by hand: pending batched triangles are sent first.
    SDL_Renderer* sdl() {
        flush();
        return renderer_;
    }
    TextureCache& textures() { return *textures_; }

    // Triangles with optional texture; indices may be empty (every three vertices a triangle).
    // Consecutive draws with the same texture and blend mode go to SDL as one batch.
    void drawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                       const std::vector<int>& indices, BlendMode mode);
    // A convex polygon filled with paint; the paint's box is paintBox.
    void fillPolygon(const std::vector<Vec2>& polygon, const Paint& paint, const RectF& paintBox,
                     BlendMode mode);
    // A line of width through points, optionally closed, with mitred joins.
    void strokePolyline(const std::vector<Vec2>& points, bool closed, float lineWidth, Color color,
                        BlendMode mode);
    // A picture (or sheet frame) over the untrimmed box, with tint and filter.
    void drawImage(const ImageFrame& frame, const RectF& box, Color tint, BlendMode mode,
                   const Filter& filter);
    // The magenta-and-black box that stands in for a missing picture.
    void drawPlaceholder(const RectF& box);
    // Makes a texture owned by this renderer (null on failure).
    std::shared_ptr<Texture> makeTexture(SDL_Surface* surface);

    // Sends the batched triangles to SDL (before clipping changes and at the end of a frame).
    void flush();
    // Draw calls sent to SDL so far.
    int64_t batchesSent() const { return batchesSent_; }

    // Used by the renderer while it walks the tree.
    void setState(const Affine& transform, float alpha) {
        transform_ = transform;
        alpha_ = alpha;
    }

  private:
    SDL_Renderer* renderer_;
    TextureCache* textures_;
    Affine transform_;
    float alpha_ = 1;
    // Laid out as SDL_Vertex (checked in the source).
    struct RawVertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    std::vector<RawVertex> out_;
    std::vector<int> batchIndices_;
    const Texture* batchTexture_ = nullptr;
    BlendMode batchBlend_ = BlendMode::normal;
    std::vector<Vertex> scratch_;
    std::vector<Vertex> quad_;
    int64_t batchesSent_ = 0;
};

}  // namespace engine
