#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/display/display_object.h"
#include "engine/particles/particle_system.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

namespace engine {

class App;
class Group;

// The blend mode that stands for a definition's blendFuncSource/Destination pair (OpenGL blend
// factors): additive for (any, GL_ONE), multiply for (GL_DST_COLOR, any), screen for
// (GL_ONE, GL_ONE_MINUS_SRC_COLOR), normal alpha blending otherwise.
BlendMode blendModeFor(int blendFuncSource, int blendFuncDestination);

// A particle effect in the display tree: a ParticleSystem that the app's frames advance, drawn
// as one textured, coloured, rotated square per particle around the object's position. Scale,
// rotation and opacity of the object (and its parents) apply to the whole effect.
class ParticleEmitter : public DisplayObject {
  public:
    // Loads the definition (a path under the resource directory, or absolute) and its texture:
    // texturePath when given, else the definition's textureFileName beside the definition file.
    // Null when the definition cannot be read (one log line). A null parent is the stage. The
    // emitter starts at once.
    static std::shared_ptr<ParticleEmitter> create(App& app, Group* parent,
                                                   const std::string& definitionPath,
                                                   const std::string& texturePath = {});
    static std::shared_ptr<ParticleEmitter> create(App& app, Group* parent,
                                                   ParticleDefinition definition,
                                                   const std::string& texturePath);

    ParticleEmitter(App& app, ParticleDefinition definition);

    void start() { system_.start(); }
    void stop() { system_.stop(); }
    void restart() { system_.restart(); }
    // Replaces the texture (a missing picture draws untextured particles, with one log line).
    void setTexture(const std::string& path);
    const ImageFrame& texture() const { return texture_; }

    // Advances the effect; the app's frames call it, tests may too.
    void update(double seconds);
    ParticleSystem& system() { return system_; }
    const ParticleSystem& system() const { return system_; }

    RectF localBounds() const override;
    bool hitTestLocal(Vec2) const override { return false; }
    void draw(RenderContext& context) const override;

  private:
    void followFrames();

    App* app_;
    ParticleSystem system_;
    ImageFrame texture_;
    Connection frames_;
    mutable std::vector<Vertex> vertices_;
    mutable std::vector<int> indices_;
};

}  // namespace engine
