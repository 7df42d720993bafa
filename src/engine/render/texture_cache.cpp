#include "engine/render/texture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/core/log.h"

namespace engine {

TextureCache::TextureCache(SDL_Renderer* renderer, std::filesystem::path resourceDir)
    : renderer_(renderer), resourceDir_(std::move(resourceDir)) {}

TextureCache::~TextureCache() {
    // Workers still decoding are waited for; what they made is freed with their results.
    for (auto& [path, pending] : prefetched_)
        if (pending.valid()) pending.wait();
}

namespace {

// Whether every pixel is fully opaque: a picture without an alpha channel, or one whose alpha
// is 255 throughout (what an SVG background renders to).
bool allOpaque(SDL_Surface* surface) {
    if (!surface) return false;
    if (!SDL_ISPIXELFORMAT_ALPHA(surface->format->format) && !surface->format->palette) return true;
    SurfacePtr argb(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) return false;
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

// A PNG's size from its header (the IHDR chunk that must come first), without decoding it.
[[maybe_unused]] bool pngSize(const std::filesystem::path& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    auto be32 = [](const unsigned char* p) {
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    };
    const uint32_t w = be32(b + 16), h = be32(b + 20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The missing picture's magenta, w x h.
SurfacePtr placeholderPixels(int w, int h) {
    SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (pixels) SDL_FillRect(pixels.get(), nullptr, SDL_MapRGBA(pixels->format, 255, 0, 255, 255));
    return pixels;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

void TextureCache::prefetch(const std::string& path) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A page without threads has no worker to decode on: the picture decodes when first shown.
    (void)path;
    return;
#endif
    if (textures_.count(path) || pictures_.count(path) || prefetched_.count(path)) return;
    const std::string file = resolve(path).string();
    prefetched_[path] = std::async(std::launch::async, [file] {
        Decoded decoded;
        decoded.surface.reset(IMG_Load(file.c_str()));
        decoded.opaque = allOpaque(decoded.surface.get());
        // SDL keeps a thread's error text in memory of its own that only its own threads free
        // at their end; a file that fails leaves one here.
        SDL_TLSCleanup();
        return decoded;
    });
}

bool TextureCache::decodeAhead(const std::string& path, int& width, int& height) {
#if defined(__EMSCRIPTEN__)
    // A page's workers come from a small pool that starts new ones only while the main thread
    // is free; every picture on one of them could leave a frame waiting for ever.
    (void)path, (void)width, (void)height;
    return false;
#else
    if (!renderer_ || !pngSize(resolve(path), width, height)) return false;
    prefetch(path);
    return prefetched_.count(path) > 0;
#endif
}

TextureCache::Decoded TextureCache::decode(const std::string& path, bool wantOpaque) {
    const auto start = std::chrono::steady_clock::now();
    if (auto it = prefetched_.find(path); it != prefetched_.end()) {
        Decoded ready = it->second.get();  // waits only if it is still on its way
        prefetched_.erase(it);
        // Waiting for a worker holds the frame up as decoding here would: it counts.
        if (const double waited = msSince(start); waited >= 0.5) {
            frameDecodeMs_ += waited;
            frameDecoded_ += (frameDecoded_.empty() ? "" : ", ") + path + " (waited)";
        }
        return ready;  // a file a worker could not decode is not tried again here
    }
    const auto decoding = std::chrono::steady_clock::now();
    Decoded decoded;
    decoded.surface.reset(IMG_Load(resolve(path).c_str()));
    frameDecodeMs_ += msSince(decoding);
    frameDecoded_ += (frameDecoded_.empty() ? "" : ", ") + path;
    if (wantOpaque) decoded.opaque = allOpaque(decoded.surface.get());
    return decoded;
}

void TextureCache::frameStarted() {
    if (frameDecodeMs_ > kSlowDecodeMs) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", frameDecodeMs_);
        logLine(std::string("a frame decoded pictures for ") + ms + " ms: " + frameDecoded_);
    }
    slowestDecodeMs_ = std::max(slowestDecodeMs_, frameDecodeMs_);
    frameDecodeMs_ = 0;
    frameDecoded_.clear();

    // Upload what the workers have finished, a few at a time, oldest first.
    const auto start = std::chrono::steady_clock::now();
    auto it = awaiting_.begin();
    while (it != awaiting_.end() && msSince(start) < kUploadBudgetMs) {
        auto texture = it->first.lock();
        if (texture && texture->pending()) {
            const auto pending = prefetched_.find(it->second);
            if (pending != prefetched_.end() &&
                pending->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                ++it;
                continue;
            }
            texture->settle();
        }
        it = awaiting_.erase(it);
    }
    // What frames settled themselves (by drawing) leaves the list too.
    std::erase_if(awaiting_, [](const auto& entry) {
        const auto texture = entry.first.lock();
        return !texture || !texture->pending();
    });
}

std::filesystem::path TextureCache::resolve(const std::string& path) const {
    std::filesystem::path p(path);
    return p.is_absolute() ? p : resourceDir_ / p;
}

// Gives null for a null surface or renderer and when SDL fails. The caller keeps the surface. The
// texture gets rendererAlive_ as a weak pointer, so it can tell later whether the renderer still
// exists.
std::shared_ptr<Texture> TextureCache::makeTexture(SDL_Surface* surface) {
    if (!surface || !renderer_) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return std::make_shared<Texture>(t, surface->w, surface->h, rendererAlive_);
}

std::shared_ptr<Texture> TextureCache::adopt(SDL_Texture* texture, int width, int height) {
    if (!texture) return nullptr;
    return std::make_shared<Texture>(texture, width, height, rendererAlive_);
}

void TextureCache::reportMissing(const std::string& what, const std::string& path) {
    // insert() reports true just the first time a text is added, which is what limits the log to
    // one line.
    if (reported_.insert(what + path).second) logLine(what + ": " + path);
}

std::shared_ptr<Texture> TextureCache::get(const std::string& path) {
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    int width = 0, height = 0;
    if (decodeAhead(path, width, height)) return pendingTexture(path, width, height);
    return keepTexture(path, decode(path, true));
}

std::shared_ptr<Texture> TextureCache::pendingTexture(const std::string& path, int width,
                                                      int height) {
    std::weak_ptr<int> alive = rendererAlive_;
    auto texture = std::make_shared<Texture>(
        width, height, rendererAlive_, [this, alive, path](Texture& pending) {
            if (alive.expired()) return;  // the renderer, and this cache, have gone
            Decoded decoded = decode(path, true);
            SDL_Texture* made = nullptr;
            if (decoded.surface)
                made = SDL_CreateTextureFromSurface(renderer_, decoded.surface.get());
            if (!made) {
                // The header promised a picture the file does not hold: drawn as the missing
                // picture's magenta, at the size the layout already uses.
                reportMissing("missing picture", path);
                if (SurfacePtr magenta = placeholderPixels(1, 1))
                    made = SDL_CreateTextureFromSurface(renderer_, magenta.get());
                decoded.opaque = false;
            }
            if (!made) return;
            SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
            // The size stays the header's: frames and layouts were made from it.
            pending.replace(made, pending.width(), pending.height());
            pending.setOpaque(decoded.opaque);
        });
    textures_[path] = texture;
    awaiting_.emplace_back(texture, path);
    return texture;
}

std::shared_ptr<Texture> TextureCache::keepTexture(const std::string& path, Decoded decoded) {
    std::shared_ptr<Texture> texture;
    if (decoded.surface) texture = makeTexture(decoded.surface.get());
    if (texture) texture->setOpaque(decoded.opaque);
    if (!texture) reportMissing("missing picture", path);
    textures_[path] = texture;
    return texture;
}

ImageFrame TextureCache::frame(const std::string& path) {
    ImageFrame f;
    f.path = path;
    f.texture = get(path);
    // A missing picture leaves the sizes at 0; callers tell it by missing().
    if (f.texture) {
        f.srcW = f.texture->width();
        f.srcH = f.texture->height();
        f.sourceW = f.trimW = static_cast<float>(f.srcW);
        f.sourceH = f.trimH = static_cast<float>(f.srcH);
    }
    return f;
}

namespace {

// Pictures up to this many pixels (and half the atlas wide and high) go into the atlas: HUD pieces,
// icons, badges. Backgrounds keep their own texture.
constexpr int kAtlasPictureMaxPixels = 128 * 1024;

}  // namespace

ImageFrame TextureCache::picture(const std::string& path) {
    auto it = pictures_.find(path);
    if (it == pictures_.end()) {
        std::shared_ptr<AtlasPicture> picture;
        if (!textures_.count(path)) {
            const TextAtlas& atlas = textAtlas();
            auto fits = [&](int w, int h) {
                return atlas.texture() && w * h <= kAtlasPictureMaxPixels &&
                       w <= atlas.maxPictureWidth() && h <= atlas.maxPictureHeight();
            };
            int w = 0, h = 0;
            if (decodeAhead(path, w, h)) {
                // Decoded on a worker from now until it is first drawn.
                if (fits(w, h)) {
                    picture = std::make_shared<AtlasPicture>();
                    picture->width = w;
                    picture->height = h;
                    picture->pending = path;
                } else {
                    pendingTexture(path, w, h);
                }
            } else {
                Decoded decoded = decode(path, false);
                SDL_Surface* surface = decoded.surface.get();
                if (surface && fits(surface->w, surface->h)) {
                    picture = std::make_shared<AtlasPicture>();
                    picture->width = surface->w;
                    picture->height = surface->h;
                    picture->pixels = std::move(decoded.surface);
                } else {
                    // A large picture gets its own texture from the pixels decoded here:
                    // decoded once, not again by frame().
                    if (surface) decoded.opaque = allOpaque(surface);
                    keepTexture(path, std::move(decoded));
                }
            }
        }
        it = pictures_.emplace(path, std::move(picture)).first;
    }
    if (!it->second) return frame(path);
    ImageFrame f;
    f.path = path;
    f.atlased = it->second;
    f.texture = textAtlas().texture();
    f.srcW = it->second->width;
    f.srcH = it->second->height;
    f.sourceW = f.trimW = static_cast<float>(f.srcW);
    f.sourceH = f.trimH = static_cast<float>(f.srcH);
    return f;
}

const Texture* TextureCache::placePicture(RenderContext& context, AtlasPicture& picture,
                                          int& offsetX, int& offsetY) {
    if (!picture.pending.empty()) {
        const std::string path = std::move(picture.pending);
        picture.pending.clear();
        picture.pixels = decode(path, false).surface;
        if (!picture.pixels || picture.pixels->w != picture.width ||
            picture.pixels->h != picture.height) {
            // The header promised a picture the file does not hold: drawn as the missing
            // picture's magenta, at the size the layout already uses.
            reportMissing("missing picture", path);
            picture.pixels = placeholderPixels(picture.width, picture.height);
        }
    }
    if (!picture.pixels) return nullptr;
    TextAtlas& atlas = textAtlas();
    if (atlas.place(context, picture.pixels.get(), picture.slot, true)) {
        offsetX = picture.slot.x;
        offsetY = picture.slot.y;
        return atlas.texture().get();
    }
    if (!picture.own) picture.own = makeTexture(picture.pixels.get());
    offsetX = offsetY = 0;
    return picture.own.get();
}

// The frame's stored pixels, turned upright, as RGBA32.
SurfacePtr TextureCache::framePixels(const ImageFrame& frame) {
    SurfacePtr file(IMG_Load(resolve(frame.path).c_str()));
    if (!file) return nullptr;
    // RGBA32 puts the bytes in the order R, G, B, A on any platform, so the filters can take p[3]
    // as alpha.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(file.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return nullptr;
    // A rotated frame swaps its sides: stored 30 x 50 becomes 50 x 30 upright, and upright (0, 0)
    // is read from stored (29, 0).
    const int outW = frame.rotated ? frame.srcH : frame.srcW;
    const int outH = frame.rotated ? frame.srcW : frame.srcH;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, outW, outH, 32, SDL_PIXELFORMAT_RGBA32));
    if (!out) return nullptr;
    auto px = [](SDL_Surface* s, int x, int y) -> uint32_t* {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch) + x;
    };
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            // Upright (x, y) lies at stored (srcW - 1 - y, x) when the frame is turned clockwise.
            int sx = frame.rotated ? frame.srcW - 1 - y : x;
            int sy = frame.rotated ? x : y;
            // Moves from frame to sheet coordinates. A frame that reaches past the file's edge
            // gets transparent pixels there instead of reading outside the surface.
            sx += frame.srcX;
            sy += frame.srcY;
            *px(out.get(), x, y) =
                (sx >= 0 && sy >= 0 && sx < rgba->w && sy < rgba->h) ? *px(rgba.get(), sx, sy) : 0;
        }
    return out;
}

bool TextureCache::blurredVertical(RenderContext& context, const ImageFrame& frame, float blurSize,
                                   float sigma, Filtered& result) {
    // A blurSize of 5 gives a reach of 3, thus 7 weights, and a 10 pixel high frame becomes 16
    // high.
    const int reach = std::max(1, static_cast<int>(std::ceil(blurSize / 2)));
    const std::string key = "blurV:" + frame.key() + ":" + std::to_string(reach) + ":" +
                            std::to_string(static_cast<int>(sigma * 100));
    if (auto it = filtered_.find(key); it != filtered_.end())
        return place(context, it->second, result);
    // The entry is made before the work, so a failure stays cached as null pixels and the next
    // call returns false without reading the file. The reference stays valid because std::map does
    // not move its elements.
    FilteredCopy& copy = filtered_[key];
    copy.source = frame.path;
    if (SurfacePtr src = framePixels(frame)) {
        const int w = src->w, h = src->h, outH = h + 2 * reach;
        // Weights of a Gaussian over the reach (a large sigma makes it a box).
        const double s = std::max(0.5, static_cast<double>(std::min(sigma, blurSize)));
        std::vector<double> weights(2 * reach + 1);
        double sum = 0;
        for (int k = -reach; k <= reach; ++k)
            sum += weights[k + reach] = std::exp(-(k * k) / (2 * s * s));
        // With the weights adding up to 1, rows whose whole reach lies inside an opaque area keep
        // full alpha.
        for (double& wgt : weights) wgt /= sum;
        SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, outH, 32, SDL_PIXELFORMAT_RGBA32));
        if (out) {
            const auto* in = static_cast<const uint8_t*>(src->pixels);
            auto* dst = static_cast<uint8_t*>(out->pixels);
            for (int y = 0; y < outH; ++y)
                for (int x = 0; x < w; ++x) {
                    double acc[4] = {0, 0, 0, 0};  // premultiplied, so edges do not darken
                    for (int k = -reach; k <= reach; ++k) {
                        // Output row y is centred on source row y - reach. With a reach of 3,
                        // output row 0 is centred on row -3 and touches the source just at k = 3.
                        // Rows outside count as transparent and their weight is not made up for,
                        // which fades the edges out.
                        const int sy = y - reach + k;
                        if (sy < 0 || sy >= h) continue;
                        const uint8_t* p = in + sy * src->pitch + x * 4;
                        const double a = p[3] / 255.0, wgt = weights[k + reach];
                        acc[0] += p[0] * a * wgt;
                        acc[1] += p[1] * a * wgt;
                        acc[2] += p[2] * a * wgt;
                        acc[3] += a * wgt;
                    }
                    uint8_t* q = dst + y * out->pitch + x * 4;
                    // Undoes the premultiplication: a single opaque pixel of value 200 at weight
                    // 0.25 gives 50 / 0.25 = 200 again, with alpha 64. Where nothing was gathered
                    // the colour is 0, avoiding a division by zero.
                    const double a = acc[3];
                    for (int c = 0; c < 3; ++c)
                        q[c] = static_cast<uint8_t>(a > 0 ? std::clamp(acc[c] / a, 0.0, 255.0) : 0);
                    q[3] = static_cast<uint8_t>(std::clamp(a * 255.0 + 0.5, 0.0, 255.0));
                }
            copy.pixels = std::move(out);
        }
    }
    return place(context, copy, result);
}

bool TextureCache::silhouette(RenderContext& context, const ImageFrame& frame, Filtered& result) {
    const std::string key = "white:" + frame.key();
    if (auto it = filtered_.find(key); it != filtered_.end())
        return place(context, it->second, result);
    FilteredCopy& copy = filtered_[key];
    copy.source = frame.path;
    if (SurfacePtr src = framePixels(frame)) {
        // Keep the stored orientation so the same texture coordinates apply: rotate back.
        SurfacePtr stored(
            SDL_CreateRGBSurfaceWithFormat(0, frame.srcW, frame.srcH, 32, SDL_PIXELFORMAT_RGBA32));
        if (stored) {
            for (int y = 0; y < frame.srcH; ++y)
                for (int x = 0; x < frame.srcW; ++x) {
                    // The inverse of the turn in framePixels(): with srcW 30, stored (29, 0) takes
                    // upright (0, 0).
                    const int ux = frame.rotated ? y : x;
                    const int uy = frame.rotated ? frame.srcW - 1 - x : y;
                    const uint8_t* p =
                        static_cast<const uint8_t*>(src->pixels) + uy * src->pitch + ux * 4;
                    uint8_t* q = static_cast<uint8_t*>(stored->pixels) + y * stored->pitch + x * 4;
                    q[0] = q[1] = q[2] = 255;
                    q[3] = p[3];
                }
            copy.pixels = std::move(stored);
        }
    }
    return place(context, copy, result);
}

// Fills out with a texture and the copy's coordinates in it. Returns false when the copy has no
// pixels or fits neither the atlas nor a texture of its own.
bool TextureCache::place(RenderContext& context, FilteredCopy& copy, Filtered& out) {
    if (!copy.pixels) return false;
    SDL_Surface* pixels = copy.pixels.get();
    out.width = pixels->w;
    out.height = pixels->h;
    TextAtlas& atlas = textAtlas();
    if (atlas.place(context, pixels, copy.slot)) {
        const float w = static_cast<float>(atlas.texture()->width());
        const float h = static_cast<float>(atlas.texture()->height());
        out.texture = atlas.texture();
        // Coordinates are fractions of the atlas size, worked out at each call from the current
        // slot: x 256 and width 64 in an atlas 1024 wide give 0.25 to 0.3125.
        out.u0 = copy.slot.x / w;
        out.v0 = copy.slot.y / h;
        out.u1 = (copy.slot.x + copy.slot.w) / w;
        out.v1 = (copy.slot.y + copy.slot.h) / h;
        return true;
    }
    if (!copy.own) copy.own = makeTexture(pixels);
    if (!copy.own) return false;
    out.texture = copy.own;
    out.u0 = out.v0 = 0;
    out.u1 = out.v1 = 1;
    return true;
}

TextAtlas& TextureCache::textAtlas() {
    if (!textAtlas_) textAtlas_ = std::make_unique<TextAtlas>(renderer_, rendererAlive_);
    return *textAtlas_;
}

int TextureCache::dropUnused() {
    // Pictures nothing but the cache holds wait in it, the most recently let go first kept, up
    // to keepBytes_: an overlay that comes back soon (a minigame, a celebration) finds its
    // pictures decoded. Older ones go. Missing pictures (null) stay, so they are reported once.
    struct Unused {
        uint64_t since;
        size_t bytes;
        std::string path;
        bool texture;
    };
    std::vector<Unused> unused;
    std::map<std::string, uint64_t> stillUnused;
    ++dropCount_;
    auto consider = [&](const std::string& path, size_t bytes, bool texture) {
        auto seen = unusedSince_.find(path);
        const uint64_t since = seen != unusedSince_.end() ? seen->second : dropCount_;
        stillUnused[path] = since;
        unused.push_back({since, bytes, path, texture});
    };
    for (const auto& [path, texture] : textures_)
        if (texture && texture.use_count() == 1)
            consider(path, static_cast<size_t>(texture->width()) * texture->height() * 4, true);
    for (const auto& [path, picture] : pictures_)
        if (picture && picture.use_count() == 1 && (picture->pixels || !picture->pending.empty()))
            consider(path, static_cast<size_t>(picture->width) * picture->height * 4, false);
    std::sort(unused.begin(), unused.end(),
              [](const Unused& a, const Unused& b) { return a.since > b.since; });
    int dropped = 0;
    size_t kept = 0;
    for (const Unused& u : unused) {
        if (kept + u.bytes <= keepBytes_) {
            kept += u.bytes;
            continue;
        }
        if (u.texture)
            textures_.erase(u.path);
        else
            pictures_.erase(u.path);
        stillUnused.erase(u.path);
        ++dropped;
    }
    unusedSince_ = std::move(stillUnused);
    for (auto it = filtered_.begin(); it != filtered_.end();) {
        if (!holds(it->second.source))
            it = filtered_.erase(it);
        else
            ++it;
    }
    // What the scene that went put in the atlas is not needed any more: the atlas goes back to
    // its first strip and grows again as far as what is drawn now needs.
    if (textAtlas_) textAtlas_->shrink();
    return dropped;
}

bool TextureCache::holds(const std::string& path) const {
    const auto t = textures_.find(path);
    // A null entry means missing in textures_ and not atlased in pictures_, so neither counts as
    // loaded.
    if (t != textures_.end() && t->second) return true;
    const auto p = pictures_.find(path);
    return p != pictures_.end() && p->second;
}

void TextureCache::clear() {
    awaiting_.clear();
    textures_.clear();
    filtered_.clear();
    pictures_.clear();
}

}  // namespace engine
