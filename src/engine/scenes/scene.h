#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/time/timers.h"

namespace engine {

class App;
class Group;
class SceneManager;

enum class ScenePhase { will, did };
// fade and crossFade change the view's opacity; scene leaves the way in and out to the scene
// itself (a wipe, a curtain): its transitionStep() follows the same clock instead.
enum class SceneEffect { none, fade, crossFade, scene };

// Parameters a scene receives at creation: loose JSON values and typed objects (callbacks).
class SceneParams {
  public:
    nlohmann::json values = nlohmann::json::object();

    SceneParams& set(const std::string& key, nlohmann::json value) {
        values[key] = std::move(value);
        return *this;
    }
    template <typename T>
    SceneParams& setObject(const std::string& key, T object) {
        objects_[key] = std::move(object);
        return *this;
    }
    template <typename T>
    const T* object(const std::string& key) const {
        auto it = objects_.find(key);
        return it == objects_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    // A JSON value with a fallback when absent or of another type.
    template <typename T>
    T value(const std::string& key, T fallback) const {
        auto it = values.find(key);
        if (it == values.end() || it->is_null()) return fallback;
        try {
            return it->template get<T>();
        } catch (const nlohmann::json::exception&) {
            return fallback;
        }
    }
    bool has(const std::string& key) const {
        return values.contains(key) || objects_.count(key) > 0;
    }

  private:
    std::map<std::string, std::any> objects_;
};

struct SceneOptions {
    SceneEffect effect = SceneEffect::none;
    double timeMs = 500;
    bool isModal = false;  // overlays: swallow every touch their objects do not take
    SceneParams params{};
};

// A screen. The scene manager builds it anew at every showing and calls, in order: create, show
// (will, did), later hide (will, did) and destroy. Build the view in create(); everything a
// scene registers through keep(), after() and every() is released when it is destroyed.
class Scene {
  public:
    virtual ~Scene();

    virtual void create(const SceneParams& params) { (void)params; }
    virtual void show(ScenePhase phase) { (void)phase; }
    virtual void hide(ScenePhase phase) { (void)phase; }
    virtual void destroy() {}
    // With SceneEffect::scene: how far the scene is in, 0 (not there) to 1 (fully shown), at
    // every frame of its way in (rising) and out (falling), ending exactly at 1 or 0.
    virtual void transitionStep(float shown) { (void)shown; }

    App& app() const { return *app_; }
    SceneManager& scenes() const;
    Group& view() const { return *view_; }
    const std::shared_ptr<Group>& viewPtr() const { return view_; }
    const std::string& name() const { return name_; }
    const SceneParams& params() const { return params_; }
    bool isOverlay() const { return isOverlay_; }

    // Alive as long as the scene: use as the owner of timers and other guarded work.
    std::shared_ptr<const void> lifetime() const { return lifetime_; }
    // Timers that end with the scene.
    TimerHandle after(double delayMs, std::function<void()> fn);
    TimerHandle every(double delayMs, int count, std::function<void(int)> fn);
    // Keeps a registration (key listener, event listener, ...) until the scene is destroyed.
    void keep(Connection connection) { connections_.push_back(std::move(connection)); }

  private:
    friend class SceneManager;
    void releaseAll();

    App* app_ = nullptr;
    std::shared_ptr<Group> view_;
    std::string name_;
    SceneParams params_;
    bool isOverlay_ = false;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    std::vector<Connection> connections_;
};

}  // namespace engine
