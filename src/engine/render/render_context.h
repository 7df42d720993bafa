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

// The look of a recorded frame: a hash of every triangle with its texture and blend mode, the
// idle decorations apart, and one of them all (equal wholes draw equal pictures, whichever
// objects counted as decorations). Which objects were drawn, and which of them as decorations,
// whatever their order: an ornament whose tween starts or ends moves between the two hashes,
// and one brought to the front reorders them, with the same objects on screen.
struct FrameSignature {
    uint64_t content = 0;
    uint64_t decoration = 0;
    uint64_t whole = 0;
    uint64_t objects = 0;
    uint64_t decorations = 0;
    bool operator==(const FrameSignature&) const = default;
};

// What a display object draws with. Positions are in the object's own coordinates; the context
// applies the object's transform, the letterbox and the inherited opacity. Custom display
// objects (particles, say) draw through drawTriangles().
//
// A frame is recorded first and sent to SDL at the end (send()), so the loop can leave out a
// frame that looks like the one on screen, and draws can be gathered into few batches: a draw
// joins an earlier draw of the same texture and blend mode when nothing drawn in between
// overlaps it, which paints the same picture. Clipping is done on the triangles themselves, so it
// never splits a batch; untextured shapes draw through a white texel of the text atlas, so they
// batch with texts.
class RenderContext {
  public:
    RenderContext(SDL_Renderer* renderer, TextureCache& textures);

    const Affine& transform() const { return transform_; }
    float alpha() const { return alpha_; }  // inherited opacity, times the vertex colours' alpha
    // The SDL renderer, for drawing by hand: what was recorded so far is sent first, and the
    // frame counts as changed.
    SDL_Renderer* sdl() {
        sendNow();
        return renderer_;
    }
    TextureCache& textures() { return *textures_; }

    // Triangles with optional texture; indices may be empty (every three vertices a triangle).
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

    // Sends what was recorded so far to SDL at once (before a texture's pixels are overwritten
    // mid-frame, or before drawing by hand); the frame is then drawn whatever its signature.
    void sendNow();
    // Kept for custom objects written against immediate drawing: recording needs no flush.
    void flush() {}

    // Used by the renderer: a frame starts (nothing recorded), the state of the object being
    // drawn, the clip box in target pixels (empty: none), the end of the frame.
    void beginFrame();
    void setState(const Affine& transform, float alpha) {
        transform_ = transform;
        alpha_ = alpha;
    }
    void setClip(const RectF& clip) { clip_ = clip; }
    void setDecoration(bool decoration) { decoration_ = decoration; }
    // The object about to draw, and whether as a decoration (FrameSignature::objects).
    void noteObject(const void* object, bool decoration);
    const FrameSignature& signature() const { return signature_; }
    // Whether part of the frame has already gone to SDL (it must then be finished and shown).
    bool partlySent() const { return cleared_; }
    // Clears the target to black, if not done yet, and sends the rest of the frame. Returns the
    // draw calls sent for the whole frame.
    int send();
    // Forgets the recorded frame without drawing it.
    void discard();
    // The screen keeps what was drawn on it from one frame to the next (a page's canvas that
    // preserves its drawing buffer). sendToScreen() then redraws only the parts of the screen
    // where this frame differs from the last one it sent, which spares a software rasteriser
    // most of the pixels while only the reels move.
    void setKeepsPicture(bool keeps);
    bool keepsPicture() const { return keepsPicture_; }
    // send() for the screen (the current target): the whole frame when whole is true, the
    // screen does not keep its picture, its size changed or part of the frame went out
    // already; else only the regions that changed, each cleared to black and drawn through a
    // scissor, with the same picture as a whole redraw.
    int sendToScreen(bool whole);
    // The share of the screen the last sendToScreen() drew (0 when nothing changed, 1 whole).
    double lastRedrawnShare() const { return redrawnShare_; }
    // Draw calls sent to SDL so far.
    int64_t batchesSent() const { return batchesSent_; }

  private:
    // Laid out as SDL_Vertex (checked in the source).
    struct RawVertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    struct Draw {
        const Texture* texture;
        BlendMode blend;
        int firstVertex, vertexCount;
        int firstIndex, indexCount;  // indices count from firstVertex
        RectF box;                   // in target pixels
        uint64_t key = 0;            // its look, with the texture's pixels' version
    };
    // A draw of the last frame sent to the screen, as far as telling what changed needs.
    struct Shown {
        uint64_t key;
        RectF box;
    };
    struct Batch {
        const Texture* texture;
        BlendMode blend;
        RectF box;
        std::vector<int> draws;
    };
    void clipTriangle(const RawVertex& a, const RawVertex& b, const RawVertex& c,
                      int drawFirstVertex);
    void sendPending();
    void gatherBatches();
    void sendBatch(const Batch& batch);
    void rememberShown(int width, int height);
    // The screen regions (whole pixels) where the recorded frame differs from the one shown;
    // false when so much differs that a whole redraw is as cheap.
    struct Region {
        int x, y, w, h;
    };
    bool findChanges(int width, int height, std::vector<Region>& regions);

    SDL_Renderer* renderer_;
    TextureCache* textures_;
    Affine transform_;
    float alpha_ = 1;
    RectF clip_{};
    bool decoration_ = false;
    FrameSignature signature_;
    bool cleared_ = false;
    int frameBatches_ = 0;
    size_t sentDraws_ = 0;
    std::vector<RawVertex> vertices_;
    std::vector<int> indices_;
    std::vector<Draw> draws_;
    std::vector<Batch> batches_;
    std::vector<RawVertex> transformed_;
    std::vector<RawVertex> sendVertices_;
    std::vector<int> sendIndices_;
    std::vector<Vertex> scratch_;
    std::vector<Vertex> quad_;
    int64_t batchesSent_ = 0;
    bool keepsPicture_ = false;
    bool shownValid_ = false;
    int shownW_ = 0, shownH_ = 0;
    std::vector<Shown> shown_;
    std::vector<int> diffTrace_;
    std::vector<int> diffV_;
    double redrawnShare_ = 1;
};

}  // namespace engine
