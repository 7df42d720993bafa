/*
 * Shows a particle system as a display object. The create() functions load or take a definition,
 * pick a texture, hook the emitter to the app's frames, add it to the display and start it. After
 * that each frame event advances system_, and draw() turns its current particles into one batch of
 * textured quads. localBounds() and draw() read the same particle list, so both reflect the latest
 * update.
 */
#include "engine/particles/particle_emitter.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/render/texture_cache.h"

namespace engine {

namespace {

constexpr int kGlOne = 1;
constexpr int kGlOneMinusSrcColor = 769;
constexpr int kGlDstColor = 774;
// Radians per degree, as std::cos and std::sin take radians: 90 degrees becomes about 1.5708.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

}  // namespace

// The order decides overlapping cases: a destination of GL_ONE gives add whatever the source is,
// even GL_DST_COLOR. Pairs not listed, such as the definition's default 770 and 771, fall back to
// normal.
BlendMode blendModeFor(int source, int destination) {
    if (destination == kGlOne) return BlendMode::add;
    if (source == kGlDstColor) return BlendMode::multiply;
    if (source == kGlOne && destination == kGlOneMinusSrcColor) return BlendMode::screen;
    return BlendMode::normal;
}

// Returns null after logging when the definition cannot be loaded, so callers must check the
// result.
std::shared_ptr<ParticleEmitter> ParticleEmitter::create(App& app, Group* parent,
                                                         const std::string& definitionPath,
                                                         const std::string& texturePath) {
    const auto file = app.display().textures().resolve(definitionPath);
    std::string error;
    auto definition = loadParticleDefinition(file, &error);
    if (!definition) {
        logLine("particles: " + error);
        return nullptr;
    }
    std::string texture = texturePath;
    // A texture path from the caller wins. Otherwise the name in the definition is taken relative
    // to the definition's own folder: "fx/smoke.json" naming "puff.png" leads to "fx/puff.png".
    if (texture.empty() && !definition->textureFileName.empty()) {
        texture = (file.parent_path() / definition->textureFileName).string();
    }
    return create(app, parent, std::move(*definition), texture);
}

std::shared_ptr<ParticleEmitter> ParticleEmitter::create(App& app, Group* parent,
                                                         ParticleDefinition definition,
                                                         const std::string& texturePath) {
    auto emitter = std::make_shared<ParticleEmitter>(app, std::move(definition));
    if (!texturePath.empty()) emitter->setTexture(texturePath);
    // Cannot move into the constructor: weak_from_this() yields an empty pointer until a
    // shared_ptr owns the object.
    emitter->followFrames();
    app.display().adopt(parent, emitter);
    emitter->start();
    return emitter;
}

ParticleEmitter::ParticleEmitter(App& app, ParticleDefinition definition)
    : app_(&app), system_(std::move(definition), app.random()) {
    // Read back from system_, because the constructor's parameter has already been moved from.
    const auto& d = system_.definition();
    blendMode = blendModeFor(d.blendFuncSource, d.blendFuncDestination);
}

void ParticleEmitter::followFrames() {
    // The listener holds a weak pointer so that it does not keep the emitter alive by itself.
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    frames_ = app_->addFrameListener([weak](const FrameEvent& frame) {
        auto self = std::static_pointer_cast<ParticleEmitter>(weak.lock());
        // Frame times come in milliseconds and the system counts in seconds: 16 ms becomes 0.016.
        if (self && !self->isRemoved()) self->update(frame.deltaMs / 1000.0);
    });
}

void ParticleEmitter::setTexture(const std::string& path) {
    texture_ = app_->display().textures().frame(path);
}

void ParticleEmitter::update(double seconds) {
    system_.update(seconds);
}

RectF ParticleEmitter::localBounds() const {
    const auto& particles = system_.particles();
    if (particles.empty()) return {};
    // Starts from the first particle and not from 0,0, which would stretch the box to the origin.
    // One particle at (10, 20) of size 8 gives left 6, top 16, width 8 and height 8.
    float left = particles[0].x, right = left, top = particles[0].y, bottom = top;
    for (const auto& p : particles) {
        const float half = p.size / 2;
        left = std::min(left, p.x - half);
        right = std::max(right, p.x + half);
        top = std::min(top, p.y - half);
        bottom = std::max(bottom, p.y + half);
    }
    return {left, top, right - left, bottom - top};
}

void ParticleEmitter::draw(RenderContext& context) const {
    const auto& particles = system_.particles();
    if (particles.empty()) return;
    // The buffers are members, so clearing them lets later draws reuse their storage.
    vertices_.clear();
    indices_.clear();
    const bool textured = !texture_.missing();
    // The texture's own region (a whole picture, or a frame's stored pixels).
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // The size check avoids a division by zero. For a frame at srcX 64, 32 wide, in a texture 256
    // wide, u runs from 0.25 to 0.375.
    if (textured && texture_.texture->width() > 0 && texture_.texture->height() > 0) {
        const float tw = static_cast<float>(texture_.texture->width());
        const float th = static_cast<float>(texture_.texture->height());
        u0 = texture_.srcX / tw;
        v0 = texture_.srcY / th;
        u1 = (texture_.srcX + texture_.srcW) / tw;
        v1 = (texture_.srcY + texture_.srcH) / th;
    }
    for (const auto& p : particles) {
        // Particles without size or opacity add no vertices.
        if (p.size <= 0 || p.colour.a <= 0) continue;
        const float half = p.size / 2;
        // Half the side, scaled by cosine and sine. At 0 degrees c is half and s is 0, giving an
        // upright square; at 90 degrees c is about 0 and s is half, which takes the top-left
        // corner to the top right.
        const float c = std::cos(p.rotation * kDegrees) * half;
        const float s = std::sin(p.rotation * kDegrees) * half;
        const Color colour{p.colour.r, p.colour.g, p.colour.b, p.colour.a};
        // Taken before the four corners are added, so the indices point at this quad. The second
        // quad has base 4 and uses 4, 5, 6 and 4, 6, 7.
        const int base = static_cast<int>(vertices_.size());
        // Corners turned clockwise by the rotation (y grows downwards).
        vertices_.push_back({{p.x - c + s, p.y - s - c}, colour, {u0, v0}});
        vertices_.push_back({{p.x + c + s, p.y + s - c}, colour, {u1, v0}});
        vertices_.push_back({{p.x + c - s, p.y + s + c}, colour, {u1, v1}});
        vertices_.push_back({{p.x - c - s, p.y - s + c}, colour, {u0, v1}});
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // One call covers all particles, which therefore share a texture and a blend mode; colour
    // varies per vertex.
    context.drawTriangles(textured ? texture_.texture.get() : nullptr, vertices_, indices_,
                          blendMode);
}

}  // namespace engine
