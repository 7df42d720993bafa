/*
 * Records a frame's triangles and hands them to SDL in few calls. Shapes, lines and pictures all
 * end in drawTriangles(), which applies the transform and opacity, clips on the CPU and appends to
 * shared vertex and index buffers. Sending groups the recorded draws into batches without changing
 * what ends up on top. For a screen that keeps its picture, the draws are compared with those of
 * the last frame shown, and only the differing regions are repainted. A frame runs from
 * beginFrame() through drawing to send(), sendToScreen() or discard(), which empty the record for
 * the next one.
 */
#include "engine/render/render_context.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/render/text_atlas.h"
#include "engine/render/texture_cache.h"

namespace engine {

namespace {

// Screen blending is composed by hand as source + destination * (1 - source), leaving the target's
// alpha alone. The return after the switch catches a value outside the enumerators. A renderer may
// refuse a composed mode, which sendBatch() handles.
SDL_BlendMode sdlBlend(BlendMode mode) {
    switch (mode) {
        case BlendMode::normal:
            return SDL_BLENDMODE_BLEND;
        case BlendMode::add:
            return SDL_BLENDMODE_ADD;
        case BlendMode::multiply:
            return SDL_BLENDMODE_MUL;
        case BlendMode::screen:
            return SDL_ComposeCustomBlendMode(
                SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDOPERATION_ADD,
                SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    }
    return SDL_BLENDMODE_BLEND;
}

// Clamps first, as converting an out-of-range float to a byte is undefined, then rounds to
// nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.
Uint8 toByte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

RenderContext::RenderContext(SDL_Renderer* renderer, TextureCache& textures)
    : renderer_(renderer), textures_(&textures) {}

namespace {

// Chains values into a running hash. The result depends on the order of the calls, so the same
// draws in another order give another signature; noteObject() adds finished hashes instead to
// avoid that.
uint64_t mixHash(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ULL;
    return h ^ (h >> 29);
}

// The float's exact bit pattern, so that the hash notices the smallest movement. Values that
// compare equal but differ in bits, such as 0 and -0, count as different.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The comparisons are strict: boxes that merely share an edge do not overlap, so neighbouring
// tiles do not keep each other from being batched.
bool overlaps(const RectF& a, const RectF& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The smallest box around both, including any gap between them. As a batch's box it may therefore
// report an overlap where nothing is drawn, which costs a batch but never the paint order.
RectF unite(const RectF& a, const RectF& b) {
    const float l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

}  // namespace

// Resets the record and the drawing state, while the vectors keep their memory for the next frame.
// What the screen shows (shown_ and its size) is left alone on purpose, since the next
// sendToScreen() compares against it.
void RenderContext::beginFrame() {
    vertices_.clear();
    indices_.clear();
    draws_.clear();
    signature_ = {};
    cleared_ = false;
    frameBatches_ = 0;
    sentDraws_ = 0;
    clip_ = {};
    decoration_ = false;
    alpha_ = 1;
    transform_ = {};
}

// Records one draw. Vertices are transformed into target pixels here, so a later setState() or
// setClip() does not affect what is already recorded. The draw is dropped as a whole if an index
// is out of range, if it lies outside the clip, or if no triangle remains.
void RenderContext::drawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                                  const std::vector<int>& indices, BlendMode mode) {
    if (vertices.empty()) return;
    static_assert(sizeof(RawVertex) == sizeof(SDL_Vertex));
    static_assert(offsetof(RawVertex, r) == offsetof(SDL_Vertex, color));
    static_assert(offsetof(RawVertex, u) == offsetof(SDL_Vertex, tex_coord));
    bool white = false;
    float whiteU = 0, whiteV = 0;
    // An untextured draw borrows the atlas texture, with all its vertices pointing at the one
    // white texel, so the vertex colour comes through unchanged. Without such a texel the texture
    // stays null and SDL draws plain geometry.
    if (!texture) {
        TextAtlas& atlas = textures_->textAtlas();
        if (atlas.hasWhite() && atlas.texture()) {
            texture = atlas.texture().get();
            white = true;
            whiteU = atlas.whiteU();
            whiteV = atlas.whiteV();
        }
    }
    transformed_.clear();
    float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
    for (const Vertex& v : vertices) {
        const Vec2 p = transform_.apply(v.position);
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
        transformed_.push_back({p.x, p.y, toByte(v.color.r), toByte(v.color.g), toByte(v.color.b),
                                toByte(v.color.a * alpha_), white ? whiteU : v.uv.x,
                                white ? whiteV : v.uv.y});
    }
    // SDL refuses a whole draw with an index outside it; so does this.
    const int count = static_cast<int>(transformed_.size());
    // Checked before anything is appended, so a refused draw leaves the shared buffers and the
    // signature untouched.
    for (int i : indices)
        if (i < 0 || i >= count) return;
    RectF box{l, t, r - l, b - t};
    const bool clipped = !clip_.empty();
    if (clipped) {
        if (!overlaps(box, clip_)) return;  // wholly outside the clip
    }
    // A draw wholly within the clip is copied as it is, keeping its shared vertices; cutting
    // triangle by triangle would store vertices again for each triangle.
    const bool inside =
        !clipped || (l >= clip_.x && r <= clip_.right() && t >= clip_.y && b <= clip_.bottom());
    // The start positions are taken before appending; the two counts are filled in afterwards from
    // how far the buffers grew. The texture is held as a bare pointer that sendBatch() reads
    // later, so it must live until the draw has been sent or discarded.
    Draw draw{
        texture, mode, static_cast<int>(vertices_.size()), 0, static_cast<int>(indices_.size()),
        0,       box};
    if (inside) {
        vertices_.insert(vertices_.end(), transformed_.begin(), transformed_.end());
        if (indices.empty()) {
            // Leftover vertices that make no full triangle are ignored: 7 vertices give 2
            // triangles. The indexed branch likewise cuts the index list to a multiple of three.
            for (int i = 0; i + 2 < count; i += 3)
                indices_.insert(indices_.end(), {i, i + 1, i + 2});
        } else {
            indices_.insert(indices_.end(), indices.begin(),
                            indices.begin() + static_cast<long>(indices.size() / 3 * 3));
        }
    } else {
        auto triangle = [&](int i0, int i1, int i2) {
            clipTriangle(transformed_[i0], transformed_[i1], transformed_[i2], draw.firstVertex);
        };
        if (indices.empty()) {
            for (int i = 0; i + 2 < count; i += 3) triangle(i, i + 1, i + 2);
        } else {
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
                triangle(indices[i], indices[i + 1], indices[i + 2]);
        }
        // The box shrinks to the part within the clip. Left at full size, it would block batching
        // and enlarge the changed regions for pixels that are never painted.
        const float cl = std::max(l, clip_.x), ct = std::max(t, clip_.y);
        draw.box = {cl, ct, std::min(r, clip_.right()) - cl, std::min(b, clip_.bottom()) - ct};
    }
    draw.vertexCount = static_cast<int>(vertices_.size()) - draw.firstVertex;
    draw.indexCount = static_cast<int>(indices_.size()) - draw.firstIndex;
    // Nothing to paint, for instance when each triangle was cut away or fewer than three vertices
    // came in. The vertices are taken back so that no orphans stay in the buffer.
    if (draw.indexCount == 0) {
        vertices_.resize(draw.firstVertex);
        return;
    }
    draws_.push_back(draw);
    // The look of the draw, for telling whether a frame changed.
    uint64_t h = mixHash(0, texture ? texture->id() : 0);
    h = mixHash(h, static_cast<uint64_t>(mode));
    // Indices are stored relative to firstVertex, and neither buffer position enters the hash. The
    // same draw thus hashes alike wherever it falls in the frame, which findChanges() needs to
    // match draws after one before them was added or removed.
    for (int i = draw.firstVertex; i < draw.firstVertex + draw.vertexCount; ++i) {
        const RawVertex& v = vertices_[static_cast<size_t>(i)];
        uint32_t rgba;
        std::memcpy(&rgba, &v.r, sizeof rgba);
        h = mixHash(h, (uint64_t{bits(v.x)} << 32) | bits(v.y));
        h = mixHash(h, (uint64_t{rgba} << 32) | bits(v.u));
        h = mixHash(h, bits(v.v));
    }
    for (int i = draw.firstIndex; i < draw.firstIndex + draw.indexCount; ++i)
        h = mixHash(h, static_cast<uint64_t>(indices_[static_cast<size_t>(i)]));
    // The texture's version goes into the key and not into the signature: repainted pixels in the
    // same texture make findChanges() see a different draw, while the frame's signature stays
    // equal.
    draws_.back().key = mixHash(h, texture ? texture->version() : 0);
    uint64_t& part = decoration_ ? signature_.decoration : signature_.content;
    part = mixHash(part, h);
    signature_.whole = mixHash(signature_.whole, h);
}

void RenderContext::noteObject(const void* object, bool decoration) {
    // Summed, so that the order of drawing does not count.
    const uint64_t h = mixHash(mixHash(0x9e3779b97f4a7c15ULL,
                                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object))),
                               0x2545f4914f6cdd1dULL);
    // The same hash goes into both sums, so an object that merely becomes a decoration changes
    // decorations and leaves objects as it was. An object noted twice counts twice.
    signature_.objects += h;
    if (decoration) signature_.decorations += h;
}

// Cuts a triangle to the clip box (Sutherland-Hodgman) and appends what is left as a fan.
void RenderContext::clipTriangle(const RawVertex& a, const RawVertex& b, const RawVertex& c,
                                 int drawFirstVertex) {
    const float l = clip_.x, t = clip_.y, r = clip_.right(), bt = clip_.bottom();
    const float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    // Unlike the later test against each edge, this also drops a triangle that only touches the
    // clip from outside, which would leave a sliver without area.
    if (maxX <= l || minX >= r || maxY <= t || minY >= bt) return;
    // Cutting a convex shape by one edge adds at most one corner, so four edges turn 3 corners
    // into 7 at most, and 9 slots are enough. The two rows take turns as input and output.
    RawVertex poly[2][9];
    int n = 3;
    poly[0][0] = a;
    poly[0][1] = b;
    poly[0][2] = c;
    if (minX < l || maxX > r || minY < t || maxY > bt) {
        auto lerp = [](const RawVertex& p, const RawVertex& q, float k) {
            auto mixByte = [k](uint8_t x, uint8_t y) {
                // The bytes are promoted to int, so y - x may be negative; with k between 0 and 1
                // the rounded result stays between the two bytes.
                return static_cast<uint8_t>(std::lround(x + (y - x) * k));
            };
            return RawVertex{p.x + (q.x - p.x) * k, p.y + (q.y - p.y) * k, mixByte(p.r, q.r),
                             mixByte(p.g, q.g),     mixByte(p.b, q.b),     mixByte(p.a, q.a),
                             p.u + (q.u - p.u) * k, p.v + (q.v - p.v) * k};
        };
        int from = 0;
        for (int edge = 0; edge < 4 && n > 0; ++edge) {
            // Signed distance inside the edge: >= 0 keeps the point.
            auto inside = [edge, l, t, r, bt](const RawVertex& p) {
                switch (edge) {
                    case 0:
                        return p.x - l;
                    case 1:
                        return r - p.x;
                    case 2:
                        return p.y - t;
                    default:
                        return bt - p.y;
                }
            };
            const RawVertex* in = poly[from];
            RawVertex* out = poly[1 - from];
            int m = 0;
            for (int i = 0; i < n; ++i) {
                const RawVertex& p = in[i];
                const RawVertex& q = in[(i + 1) % n];
                const float dp = inside(p), dq = inside(q);
                if (dp >= 0) out[m++] = p;
                // The side p-q crosses the edge, so the crossing point is added. With dp = -10 and
                // dq = 30, k = -10 / -40 = 0.25, a quarter of the way from p to q. The signs
                // differ here, so the divisor cannot be zero.
                if ((dp >= 0) != (dq >= 0)) out[m++] = lerp(p, q, dp / (dp - dq));
            }
            n = m;
            from = 1 - from;
        }
        if (n < 3) return;
        if (from != 0)
            for (int i = 0; i < n; ++i) poly[0][i] = poly[from][i];
    }
    // Counted from the draw's first vertex, as the draw's other indices are; sendBatch() adds the
    // final offset. A remaining pentagon becomes the triangles 0-1-2, 0-2-3 and 0-3-4.
    const int first = static_cast<int>(vertices_.size()) - drawFirstVertex;
    for (int i = 0; i < n; ++i) vertices_.push_back(poly[0][i]);
    for (int i = 1; i + 1 < n; ++i)
        indices_.insert(indices_.end(), {first, first + i, first + i + 1});
}

// May run several times in one frame: the clear happens on the first call only, as a second one
// would wipe what was already sent, and gatherBatches() picks up just the draws added since.
void RenderContext::sendPending() {
    if (!cleared_) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderClear(renderer_);
        cleared_ = true;
    }
    gatherBatches();
    for (const Batch& batch : batches_) sendBatch(batch);
}

void RenderContext::gatherBatches() {
    // Gather draws into batches: a draw joins the latest batch of its texture and blend mode
    // unless a batch after that one overlaps it (it would then be painted in the wrong order).
    constexpr int kLookBack = 24;
    batches_.clear();
    for (size_t d = sentDraws_; d < draws_.size(); ++d) {
        const Draw& draw = draws_[d];
        int target = -1;
        // Searches from the newest batch backwards, at most 24 deep, which bounds the cost per
        // draw. Say a text, a picture and another text are recorded: the second text joins the
        // first unless it overlaps the picture.
        for (int b = static_cast<int>(batches_.size()) - 1;
             b >= 0 && b >= static_cast<int>(batches_.size()) - kLookBack; --b) {
            const Batch& batch = batches_[static_cast<size_t>(b)];
            // Tested before the overlap, since overlapping its own batch does no harm: the draw is
            // appended after that batch's earlier draws and still paints over them.
            if (batch.texture == draw.texture && batch.blend == draw.blend) {
                target = b;
                break;
            }
            if (overlaps(batch.box, draw.box)) break;
        }
        if (target < 0) {
            batches_.push_back({draw.texture, draw.blend, draw.box, {static_cast<int>(d)}});
        } else {
            Batch& batch = batches_[static_cast<size_t>(target)];
            batch.box = unite(batch.box, draw.box);
            batch.draws.push_back(static_cast<int>(d));
        }
    }
    // Marks the draws as handled, so a later call in the same frame starts after them. The batches
    // hold positions in draws_, which must not be cleared before they are sent.
    sentDraws_ = draws_.size();
}

// Copies the batch's draws into one vertex list and shifts their indices to match: if the first
// draw has 4 vertices, index 2 of the second becomes 6. A batch may be sent more than once per
// frame, once for each region it overlaps, and each time counts as a draw call.
void RenderContext::sendBatch(const Batch& batch) {
    sendVertices_.clear();
    sendIndices_.clear();
    for (int d : batch.draws) {
        const Draw& draw = draws_[static_cast<size_t>(d)];
        const int offset = static_cast<int>(sendVertices_.size());
        sendVertices_.insert(sendVertices_.end(), vertices_.begin() + draw.firstVertex,
                             vertices_.begin() + draw.firstVertex + draw.vertexCount);
        for (int i = draw.firstIndex; i < draw.firstIndex + draw.indexCount; ++i)
            sendIndices_.push_back(indices_[static_cast<size_t>(i)] + offset);
    }
    SDL_Texture* tex = batch.texture ? batch.texture->sdl() : nullptr;
    const SDL_BlendMode blend = sdlBlend(batch.blend);
    if (tex) {
        // If the renderer does not support the mode, normal blending is used; otherwise the
        // texture would keep whatever mode its last batch set.
        if (SDL_SetTextureBlendMode(tex, blend) != 0)
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    } else if (SDL_SetRenderDrawBlendMode(renderer_, blend) != 0) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(renderer_, tex, reinterpret_cast<const SDL_Vertex*>(sendVertices_.data()),
                       static_cast<int>(sendVertices_.size()), sendIndices_.data(),
                       static_cast<int>(sendIndices_.size()));
    ++batchesSent_;
    ++frameBatches_;
}

// The sent draws stay in the record, so the signature and the next comparison still cover them.
// The target now counts as cleared, which makes sendToScreen() finish this frame as a whole one.
void RenderContext::sendNow() {
    sendPending();
}

int RenderContext::send() {
    sendPending();
    // Read before beginFrame(), which sets the count back to zero.
    const int sent = frameBatches_;
    beginFrame();
    return sent;
}

// The record of the shown frame stays valid, because the screen has not changed.
void RenderContext::discard() {
    beginFrame();
}

// Drops what is known of the screen, so the next sendToScreen() draws a whole frame and starts a
// new record.
void RenderContext::setKeepsPicture(bool keeps) {
    keepsPicture_ = keeps;
    shownValid_ = false;
    shown_.clear();
}

// Has to run after findChanges(), which still reads the old record, and before beginFrame(), which
// empties the draws copied here.
void RenderContext::rememberShown(int width, int height) {
    shownValid_ = keepsPicture_;
    shownW_ = width;
    shownH_ = height;
    shown_.clear();
    if (!keepsPicture_) return;
    for (const Draw& draw : draws_) shown_.push_back({draw.key, draw.box});
}

int RenderContext::sendToScreen(bool whole) {
    SDL_Rect viewport{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer_, &viewport);
    const int width = viewport.w, height = viewport.h;
    if (width <= 0 || height <= 0) whole = true;
    std::vector<Region> regions;
    // findChanges() comes last, so it runs only when the record matches this screen. A cleared_
    // frame has already painted over the old picture, which leaves nothing to build on.
    if (whole || !keepsPicture_ || !shownValid_ || cleared_ || width != shownW_ ||
        height != shownH_ || !findChanges(width, height, regions)) {
        rememberShown(width, height);
        redrawnShare_ = 1;
        return send();
    }
    rememberShown(width, height);
    double area = 0;
    // With no regions nothing is sent, the screen stays as it is and the redrawn share is 0.
    if (!regions.empty()) {
        gatherBatches();
        for (const Region& r : regions) {
            const SDL_Rect rect{r.x, r.y, r.w, r.h};
            const RectF box{static_cast<float>(r.x), static_cast<float>(r.y),
                            static_cast<float>(r.w), static_cast<float>(r.h)};
            SDL_RenderSetClipRect(renderer_, &rect);
            // What a whole frame starts from: black.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderFillRect(renderer_, &rect);
            // All batches that reach into the region are painted again, the unchanged ones too,
            // since the region was just blackened. The scissor keeps them from painting outside
            // it, where blending twice would alter the picture.
            for (const Batch& batch : batches_)
                if (overlaps(batch.box, box)) sendBatch(batch);
            area += static_cast<double>(r.w) * r.h;
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    redrawnShare_ = area / (static_cast<double>(width) * height);
    const int sent = frameBatches_;
    beginFrame();
    return sent;
}

// Works in two steps: find which draws were added or removed, then turn their boxes into at most
// four pixel regions. A draw that moved counts as one removed and one added, so both its old and
// new place are repainted. A false result leaves the caller to redraw everything.
bool RenderContext::findChanges(int width, int height, std::vector<Region>& regions) {
    // The shortest edit between the draws on screen and the recorded ones (Myers): a pixel
    // that no removed or added draw touches is painted by the same draws in the same order, so
    // it is as on screen. Beyond kMaxEdits so much moved that drawing it all costs no more.
    constexpr int kMaxEdits = 160;
    const int n = static_cast<int>(shown_.size()), m = static_cast<int>(draws_.size());
    auto same = [&](int x, int y) { return shown_[x].key == draws_[y].key; };
    const int offset = kMaxEdits + 1;
    // diffV_[offset + k] is the furthest x (draws matched or removed from shown_) reached on
    // diagonal k = x - y. Diagonals run from -160 to 160 with a spare slot at each end, hence 323
    // entries; the zeros let round 0 start at x = 0.
    diffV_.assign(2 * kMaxEdits + 3, 0);
    diffTrace_.clear();
    int found = -1;
    for (int d = 0; d <= kMaxEdits && found < 0; ++d) {
        // The trace keeps v[-d..d] as it was before this round.
        diffTrace_.insert(diffTrace_.end(), diffV_.begin() + offset - d,
                          diffV_.begin() + offset + d + 1);
        for (int k = -d; k <= d; k += 2) {
            // Takes the neighbouring diagonal that got further: from k + 1 the step adds a new
            // draw (y grows), from k - 1 it removes a shown one (x grows). Equal draws are then
            // skipped at no cost. Going from A B C to A C, round 1 removes B and runs on through C
            // to the end.
            int x = (k == -d || (k != d && diffV_[offset + k - 1] < diffV_[offset + k + 1]))
                        ? diffV_[offset + k + 1]
                        : diffV_[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) ++x, ++y;
            diffV_[offset + k] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return false;
    std::vector<RectF> changed;
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        // Round i stores 2i + 1 values, so round d begins after 1 + 3 + ... + (2d - 1) = d * d of
        // them; round 3 starts at 9.
        const int* v = diffTrace_.data() + static_cast<size_t>(d) * d;  // v[-d..d] of round d
        auto at = [&](int k) { return v[k + d]; };
        const int k = x - y;
        // Must make the same choice as the forward search, or the walk back leaves the path that
        // was found.
        const int prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const int prevX = at(prevK), prevY = prevX - prevK;
        while (x > prevX && y > prevY) --x, --y;
        if (x == prevX)
            changed.push_back(draws_[static_cast<size_t>(prevY)].box);  // added
        else
            changed.push_back(shown_[static_cast<size_t>(prevX)].box);  // removed
        x = prevX;
        y = prevY;
    }
    // Whole pixels around each box (a pixel is drawn when its centre is inside), gathered into
    // a few regions: touching ones join, then the closest pairs until kMaxRegions are left.
    constexpr size_t kMaxRegions = 4;
    constexpr int kJoinSlack = 16;
    auto touching = [&](const Region& a, const Region& b) {
        return a.x <= b.x + b.w + kJoinSlack && b.x <= a.x + a.w + kJoinSlack &&
               a.y <= b.y + b.h + kJoinSlack && b.y <= a.y + a.h + kJoinSlack;
    };
    auto join = [](const Region& a, const Region& b) {
        const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
        return Region{l, t, std::max(a.x + a.w, b.x + b.w) - l, std::max(a.y + a.h, b.y + b.h) - t};
    };
    auto areaOf = [](const Region& r) { return static_cast<int64_t>(r.w) * r.h; };
    regions.clear();
    for (const RectF& box : changed) {
        // One spare pixel on each side, cut to the screen: a box from 10.4 to 20.2 becomes 9 to
        // 22. A change wholly off screen yields an empty span and is skipped.
        const int l = std::max(0, static_cast<int>(std::floor(box.x)) - 1);
        const int t = std::max(0, static_cast<int>(std::floor(box.y)) - 1);
        const int r = std::min(width, static_cast<int>(std::ceil(box.right())) + 1);
        const int b = std::min(height, static_cast<int>(std::ceil(box.bottom())) + 1);
        if (r <= l || b <= t) continue;
        Region region{l, t, r - l, b - t};
        for (size_t i = 0; i < regions.size();) {
            if (touching(regions[i], region)) {
                region = join(regions[i], region);
                regions.erase(regions.begin() + static_cast<long>(i));
                // The joined region is larger and may now touch one that was already passed, so
                // the scan starts over.
                i = 0;
            } else {
                ++i;
            }
        }
        regions.push_back(region);
    }
    // Merges the pair whose common box adds the least area beyond the two. Since bj > bi, erasing
    // bj leaves bi in place. Regions may overlap after this; each is blackened and fully repainted
    // in turn, so the picture stays right.
    while (regions.size() > kMaxRegions) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < regions.size(); ++i)
            for (size_t j = i + 1; j < regions.size(); ++j) {
                const int64_t grow =
                    areaOf(join(regions[i], regions[j])) - areaOf(regions[i]) - areaOf(regions[j]);
                if (grow < best) {
                    best = grow;
                    bi = i;
                    bj = j;
                }
            }
        regions[bi] = join(regions[bi], regions[bj]);
        regions.erase(regions.begin() + static_cast<long>(bj));
    }
    // The limit is 60 percent, kept in integers: on a 1000 by 500 screen, regions totalling more
    // than 300000 pixels mean a whole redraw. Overlapping parts count twice, as they are also
    // painted twice.
    int64_t area = 0;
    for (const Region& r : regions) area += areaOf(r);
    // Most of the screen: one whole redraw is as cheap and sends each batch once.
    return area * 10 <= static_cast<int64_t>(width) * height * 6;
}

// Builds a fan around the average of the corners, which lies inside because the polygon is convex.
// Colours are computed at the vertices and interpolated between them. A box without width or
// height takes the middle of the paint on that axis, avoiding a division by zero.
void RenderContext::fillPolygon(const std::vector<Vec2>& polygon, const Paint& paint,
                                const RectF& box, BlendMode mode) {
    if (polygon.size() < 3 || paint.isNone()) return;
    auto colorAt = [&](Vec2 p) {
        const float u = box.w > 0 ? (p.x - box.x) / box.w : 0.5f;
        const float v = box.h > 0 ? (p.y - box.y) / box.h : 0.5f;
        return paint.colorAt(u, v, box.w, box.h);
    };
    Vec2 centre;
    for (const Vec2& p : polygon) {
        centre.x += p.x;
        centre.y += p.y;
    }
    centre.x /= polygon.size();
    centre.y /= polygon.size();
    // A radial gradient is not linear across a triangle: cut the fan into rings.
    const int rings = paint.kind() == Paint::Kind::radial ? 12 : 1;
    scratch_.clear();
    std::vector<int> indices;
    const int n = static_cast<int>(polygon.size());
    scratch_.push_back({centre, colorAt(centre), {}});
    for (int ring = 1; ring <= rings; ++ring) {
        const float t = static_cast<float>(ring) / rings;
        for (int i = 0; i < n; ++i) {
            const Vec2 p{centre.x + (polygon[i].x - centre.x) * t,
                         centre.y + (polygon[i].y - centre.y) * t};
            scratch_.push_back({p, colorAt(p), {}});
        }
    }
    // Vertex 0 is the centre, then come n vertices per ring, starting with ring 1. The i % n
    // closes the ring: with n = 4, corner 4 of ring 2 is 1 + 4 + 0 = 5, the same as corner 0.
    auto at = [&](int ring, int i) { return ring == 0 ? 0 : 1 + (ring - 1) * n + (i % n); };
    for (int i = 0; i < n; ++i) {
        indices.insert(indices.end(), {0, at(1, i), at(1, i + 1)});
        for (int ring = 1; ring < rings; ++ring) {
            const int a = at(ring, i), b = at(ring, i + 1), c = at(ring + 1, i),
                      d = at(ring + 1, i + 1);
            indices.insert(indices.end(), {a, c, d, a, d, b});
        }
    }
    const auto vertices = scratch_;
    drawTriangles(nullptr, vertices, indices, mode);
}

// Places two vertices per point, one on each side of the line, and joins consecutive pairs with
// two triangles. Pairs are shared by neighbouring segments, so joins have no gaps.
void RenderContext::strokePolyline(const std::vector<Vec2>& points, bool closed, float lineWidth,
                                   Color color, BlendMode mode) {
    const int n = static_cast<int>(points.size());
    if (n < 2 || lineWidth <= 0) return;
    const float half = lineWidth / 2;
    auto normal = [](Vec2 a, Vec2 b) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        return len > 0 ? Vec2{-dy / len, dx / len} : Vec2{0, 0};
    };
    std::vector<Vertex> verts;
    std::vector<int> indices;
    // A closed line visits its first point again at the end, so that the last segment also finds a
    // pair to join: a square uses 5 pairs for 4 sides.
    const int count = closed ? n + 1 : n;
    for (int k = 0; k < count; ++k) {
        const int i = k % n;
        Vec2 nPrev{}, nNext{};
        const bool hasPrev = closed || k > 0;
        const bool hasNext = closed || k < n - 1;
        if (hasPrev) nPrev = normal(points[(i - 1 + n) % n], points[i]);
        if (hasNext) nNext = normal(points[i], points[(i + 1) % n]);
        Vec2 m = hasPrev && hasNext ? Vec2{nPrev.x + nNext.x, nPrev.y + nNext.y}
                                    : (hasPrev ? nPrev : nNext);
        float len = std::sqrt(m.x * m.x + m.y * m.y);
        // The normals cancel where the line turns straight back, or are zero between equal points.
        // One segment's own normal then stands in, which avoids dividing by almost zero.
        if (len < 1e-4f) {
            m = hasNext ? nNext : nPrev;
            len = 1;
        }
        m = {m.x / len, m.y / len};
        const Vec2 ref = hasNext ? nNext : nPrev;
        // Moving along the bisector must go further than half the width to keep the line's
        // thickness: at a right angle with width 10, 5 / 0.707 is about 7.07. The floor of 0.25
        // holds sharp corners to four times the half width, here 20.
        const float cosHalf = std::max(0.25f, m.x * ref.x + m.y * ref.y);  // limits the mitre
        const float off = half / cosHalf;
        const Vec2 p = points[i];
        verts.push_back({{p.x + m.x * off, p.y + m.y * off}, color, {}});
        verts.push_back({{p.x - m.x * off, p.y - m.y * off}, color, {}});
    }
    for (int k = 0; k + 1 < count; ++k) {
        const int a = 2 * k;
        indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    drawTriangles(nullptr, verts, indices, mode);
}

void RenderContext::drawImage(const ImageFrame& frame, const RectF& box, Color tint, BlendMode mode,
                              const Filter& filter) {
    if (frame.missing()) {
        drawPlaceholder(box);
        return;
    }
    if (frame.sourceW <= 0 || frame.sourceH <= 0) return;
    // Scale from source pixels to the box. The quad covers just the trimmed part: with a 100 wide
    // source in a 200 wide box, a trimX of 10 moves it right by 20.
    const float sx = box.w / frame.sourceW, sy = box.h / frame.sourceH;
    RectF dst{box.x + frame.trimX * sx, box.y + frame.trimY * sy, frame.trimW * sx,
              frame.trimH * sy};
    const Texture* texture = frame.texture.get();
    int srcX = frame.srcX, srcY = frame.srcY;
    // The picture's place inside the shared texture is added to the frame's own offset; the
    // texture coordinates below are then relative to that texture's size. If no place is found,
    // nothing is drawn.
    if (frame.atlased) {
        int ox = 0, oy = 0;
        texture = textures_->placePicture(*this, *frame.atlased, ox, oy);
        if (!texture) return;
        srcX += ox;
        srcY += oy;
    }
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    float u0 = srcX / tw, v0 = srcY / th;
    float u1 = (srcX + frame.srcW) / tw, v1 = (srcY + frame.srcH) / th;
    bool rotated = frame.rotated;

    TextureCache::Filtered blurred;
    // When no blurred copy can be had, the condition fails and the picture is drawn sharp.
    if (filter.kind == FilterKind::blurVertical && filter.blurSize > 0 &&
        textures_->blurredVertical(*this, frame, filter.blurSize, filter.sigma, blurred)) {
        // The blurred copy is upright and padded above and below by the blur's reach.
        const float pad = (blurred.height - frame.trimH) / 2.0f;
        dst.y -= pad * sy;
        dst.h += 2 * pad * sy;
        texture = blurred.texture.get();
        u0 = blurred.u0;
        v0 = blurred.v0;
        u1 = blurred.u1;
        v1 = blurred.v1;
        rotated = false;
    }
    // Reads the coordinates and rotated by reference when called, so the brightness pass below can
    // change them and reuse the same target corners.
    auto quad = [&](const Texture* tex, Color c, BlendMode m) {
        // Corners of the picture as it is seen: top-left, top-right, bottom-right, bottom-left.
        Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        if (rotated) {  // stored turned clockwise: the seen top-left is the stored top-right
            uv[0] = {u1, v0};
            uv[1] = {u1, v1};
            uv[2] = {u0, v1};
            uv[3] = {u0, v0};
        }
        quad_.assign({{{dst.x, dst.y}, c, uv[0]},
                      {{dst.right(), dst.y}, c, uv[1]},
                      {{dst.right(), dst.bottom()}, c, uv[2]},
                      {{dst.x, dst.bottom()}, c, uv[3]}});
        static const std::vector<int> kQuad = {0, 1, 2, 0, 2, 3};
        drawTriangles(tex, quad_, kQuad, m);
    };
    quad(texture, tint, mode);
    // Brightens by adding a white silhouette over the picture just drawn, so the order of the two
    // quads matters. Intensity sets how much white is added, capped at 1, and the tint's alpha
    // fades it along with the picture.
    if (filter.kind == FilterKind::brightness && filter.intensity > 0) {
        TextureCache::Filtered white;
        if (textures_->silhouette(*this, frame, white)) {
            const float i = std::min(filter.intensity, 1.0f);
            // The white copy is exactly the stored frame, in its own place.
            u0 = white.u0;
            v0 = white.v0;
            u1 = white.u1;
            v1 = white.v1;
            quad(white.texture.get(), {i, i, i, tint.a}, BlendMode::add);
        }
    }
}

void RenderContext::drawPlaceholder(const RectF& box) {
    RectF b = box;
    // A missing picture often has no size; a 64 by 64 box centred on the position keeps the
    // placeholder visible.
    if (b.w <= 0 || b.h <= 0) b = {box.x - 32, box.y - 32, 64, 64};
    const Color magenta{1, 0, 1, 1}, black{0, 0, 0, 1};
    const float hw = b.w / 2, hh = b.h / 2;
    std::vector<Vertex> v;
    std::vector<int> idx;
    for (int cell = 0; cell < 4; ++cell) {
        // Cells run row by row: cell % 2 picks the column and cell / 2 the row, so cells 0 and 3
        // lie on one diagonal and share a colour. Each cell has its own four vertices, as shared
        // ones would blend the colours.
        const float x0 = b.x + (cell % 2) * hw, y0 = b.y + (cell / 2) * hh;
        const Color c = (cell == 0 || cell == 3) ? magenta : black;
        const int base = static_cast<int>(v.size());
        v.push_back({{x0, y0}, c, {}});
        v.push_back({{x0 + hw, y0}, c, {}});
        v.push_back({{x0 + hw, y0 + hh}, c, {}});
        v.push_back({{x0, y0 + hh}, c, {}});
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    drawTriangles(nullptr, v, idx, BlendMode::normal);
}

std::shared_ptr<Texture> RenderContext::makeTexture(SDL_Surface* surface) {
    return textures_->makeTexture(surface);
}

}  // namespace engine
