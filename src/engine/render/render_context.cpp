#include "engine/render/render_context.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/render/texture_cache.h"

namespace engine {

namespace {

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

Uint8 toByte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

RenderContext::RenderContext(SDL_Renderer* renderer, TextureCache& textures)
    : renderer_(renderer), textures_(&textures) {}

void RenderContext::drawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                                  const std::vector<int>& indices, BlendMode mode) {
    if (vertices.empty()) return;
    static_assert(sizeof(RawVertex) == sizeof(SDL_Vertex));
    static_assert(offsetof(RawVertex, r) == offsetof(SDL_Vertex, color));
    static_assert(offsetof(RawVertex, u) == offsetof(SDL_Vertex, tex_coord));
    if (!out_.empty() && (texture != batchTexture_ || mode != batchBlend_)) flush();
    batchTexture_ = texture;
    batchBlend_ = mode;
    const int base = static_cast<int>(out_.size());
    for (const Vertex& v : vertices) {
        const Vec2 p = transform_.apply(v.position);
        out_.push_back({p.x, p.y, toByte(v.color.r), toByte(v.color.g), toByte(v.color.b),
                        toByte(v.color.a * alpha_), v.uv.x, v.uv.y});
    }
    if (indices.empty()) {
        for (int i = 0; i + 2 < static_cast<int>(vertices.size()); i += 3)
            batchIndices_.insert(batchIndices_.end(), {base + i, base + i + 1, base + i + 2});
    } else {
        for (int i : indices) batchIndices_.push_back(base + i);
    }
}

void RenderContext::flush() {
    if (out_.empty()) return;
    SDL_Texture* tex = batchTexture_ ? batchTexture_->sdl() : nullptr;
    const SDL_BlendMode blend = sdlBlend(batchBlend_);
    if (tex) {
        if (SDL_SetTextureBlendMode(tex, blend) != 0)
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    } else if (SDL_SetRenderDrawBlendMode(renderer_, blend) != 0) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(renderer_, tex, reinterpret_cast<const SDL_Vertex*>(out_.data()),
                       static_cast<int>(out_.size()), batchIndices_.data(),
                       static_cast<int>(batchIndices_.size()));
    ++batchesSent_;
    out_.clear();
    batchIndices_.clear();
    batchTexture_ = nullptr;
}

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
        if (len < 1e-4f) {
            m = hasNext ? nNext : nPrev;
            len = 1;
        }
        m = {m.x / len, m.y / len};
        const Vec2 ref = hasNext ? nNext : nPrev;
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
    const float sx = box.w / frame.sourceW, sy = box.h / frame.sourceH;
    RectF dst{box.x + frame.trimX * sx, box.y + frame.trimY * sy, frame.trimW * sx,
              frame.trimH * sy};
    const Texture* texture = frame.texture.get();
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    float u0 = frame.srcX / tw, v0 = frame.srcY / th;
    float u1 = (frame.srcX + frame.srcW) / tw, v1 = (frame.srcY + frame.srcH) / th;
    bool rotated = frame.rotated;

    std::shared_ptr<Texture> blurred;
    if (filter.kind == FilterKind::blurVertical && filter.blurSize > 0) {
        blurred = textures_->blurredVertical(frame, filter.blurSize, filter.sigma);
        if (blurred) {
            // The blurred copy is upright and padded above and below by the blur's reach.
            const float pad = (blurred->height() - frame.trimH) / 2.0f;
            dst.y -= pad * sy;
            dst.h += 2 * pad * sy;
            texture = blurred.get();
            u0 = v0 = 0;
            u1 = v1 = 1;
            rotated = false;
        }
    }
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
    if (filter.kind == FilterKind::brightness && filter.intensity > 0) {
        if (auto white = textures_->silhouette(frame)) {
            const float i = std::min(filter.intensity, 1.0f);
            // The white copy is exactly the stored frame: its coordinates span 0..1.
            u0 = v0 = 0;
            u1 = v1 = 1;
            quad(white.get(), {i, i, i, tint.a}, BlendMode::add);
        }
    }
}

void RenderContext::drawPlaceholder(const RectF& box) {
    RectF b = box;
    if (b.w <= 0 || b.h <= 0) b = {box.x - 32, box.y - 32, 64, 64};
    const Color magenta{1, 0, 1, 1}, black{0, 0, 0, 1};
    const float hw = b.w / 2, hh = b.h / 2;
    std::vector<Vertex> v;
    std::vector<int> idx;
    for (int cell = 0; cell < 4; ++cell) {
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
