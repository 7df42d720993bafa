/*
 * Gives a scene access to the app's scene manager and timers, and ties its timers to lifetime_ so
 * that they end with it.
 */
#include "engine/scenes/scene.h"

#include "engine/app/app.h"
#include "engine/time/timers.h"

namespace engine {

Scene::~Scene() = default;

// app_ is set after the factory returns, so a scene's constructor must not call this, after() or
// every().
SceneManager& Scene::scenes() const {
    return app_->scenes();
}

TimerHandle Scene::after(double delayMs, std::function<void()> fn) {
    TimerOptions options;
    options.withOwner(lifetime_);
    return app_->timers().after(delayMs, std::move(fn), options);
}

TimerHandle Scene::every(double delayMs, int count, std::function<void(int)> fn) {
    TimerOptions options;
    options.withOwner(lifetime_);
    return app_->timers().every(delayMs, count, std::move(fn), options);
}

void Scene::releaseAll() {
    connections_.clear();
    lifetime_.reset();  // every owner-guarded timer of the scene is dead from here on
}

}  // namespace engine
