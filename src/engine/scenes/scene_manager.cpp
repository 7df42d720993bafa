/*
 * Runs one main scene and one overlay through build, the will and did halves of showing and
 * hiding, and destruction. gotoScene and showOverlay first finish all fades and remove the
 * overlay, then build the new scene. With an effect, the rest of the change lives in Fade records:
 * update() moves them on, and their done callbacks give the did calls, destroy the leaving scene
 * or start the next fade. Destroyed scenes wait in graveyard_ until collectGarbage().
 */
#include "engine/scenes/scene_manager.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/display/group.h"

namespace engine {

SceneManager::SceneManager(App& app, Group& layer) : app_(app), layer_(layer) {}

SceneManager::~SceneManager() {
    shutdown();
}

void SceneManager::registerScene(const std::string& name, Factory factory) {
    factories_[name] = std::move(factory);
}

const std::string& SceneManager::currentSceneName() const {
    static const std::string none;
    return current_ ? current_->name() : none;
}

const std::string& SceneManager::overlayName() const {
    static const std::string none;
    return overlay_ ? overlay_->name() : none;
}

std::unique_ptr<Scene> SceneManager::build(const std::string& name, SceneOptions& options,
                                           bool overlay) {
    auto it = factories_.find(name);
    if (it == factories_.end()) {
        logLine("unknown scene: " + name);
        return nullptr;
    }
    // A null from the factory ends the build before the layer is touched, and the caller returns
    // false.
    std::unique_ptr<Scene> scene = it->second();
    if (!scene) return nullptr;
    scene->app_ = &app_;
    scene->name_ = name;
    scene->isOverlay_ = overlay;
    // The parameters are moved out of the caller's options; effect and timeMs stay readable, and
    // the callers rely on that.
    scene->params_ = std::move(options.params);
    scene->view_ = std::make_shared<Group>();
    scene->view_->name = name;
    scene->view_->modal = overlay && options.isModal;
    if (overlay) {
        layer_.insert(scene->view_);
    } else {
        // The scene goes under any overlay.
        layer_.insert(0, scene->view_);
    }
    // A view that will fade in starts invisible, even before create() runs. SceneEffect::scene is
    // left out because that scene draws its own steps.
    if (options.effect != SceneEffect::none && options.effect != SceneEffect::scene &&
        options.timeMs > 0)
        scene->view_->alpha = 0;
    // create() comes last, so the scene already has its app, name, parameters and a view in the
    // layer.
    scene->create(scene->params_);
    return scene;
}

void SceneManager::destroyScene(std::unique_ptr<Scene> scene) {
    // No hide calls are given here; callers make those that are due before handing the scene over.
    if (!scene) return;
    scene->destroy();
    scene->releaseAll();
    if (scene->view_) scene->view_->removeSelf();
    graveyard_.push_back(std::move(scene));
}

void SceneManager::startFade(const std::shared_ptr<Group>& view, float from, float to,
                             double timeMs, std::function<void()> done, Scene* stepped) {
    // The start time comes from the app's clock, so update() must be given times on that same
    // clock. The first value is applied at once, so no frame shows the view at its old alpha.
    Fade fade{view, app_.clock().nowMs(), timeMs, from, to, std::move(done), stepped};
    applyFade(fade, *view, from);
    fades_.push_back(std::move(fade));
}

void SceneManager::applyFade(const Fade& fade, Group& view, float value) {
    if (fade.stepped)
        fade.stepped->transitionStep(value);
    else
        view.alpha = value;
}

void SceneManager::finishAllFades() {
    // Completing a fade may start the next one of its chain; finish those too.
    for (int guard = 0; guard < 16 && !fades_.empty(); ++guard) {
        // The list is moved out first because a done callback may call startFade(), which would
        // grow the vector being walked. A fade in two halves takes two rounds: the first ends the
        // old scene's half, the second the half which that callback started. A fade whose view is
        // gone still runs its callback.
        auto batch = std::move(fades_);
        fades_.clear();
        for (auto& f : batch) {
            if (auto v = f.view.lock()) applyFade(f, *v, f.to);
            if (f.done) f.done();
        }
    }
}

void SceneManager::removeOverlayNow() {
    if (!overlay_) return;
    // overlay_ is emptied before the hide calls, so overlay() is already null while the handlers
    // run.
    auto old = std::move(overlay_);
    old->hide(ScenePhase::will);
    old->hide(ScenePhase::did);
    destroyScene(std::move(old));
}

bool SceneManager::gotoScene(const std::string& name, SceneOptions options) {
    // Checked before anything changes: a wrong name leaves running fades and the overlay as they
    // are.
    if (!hasScene(name)) {
        logLine("unknown scene: " + name);
        return false;
    }
    // Ending an earlier change here lets its callback destroy the scene in leavingScene_ before
    // that slot is filled again below.
    finishAllFades();
    removeOverlayNow();
    const SceneEffect effect = options.timeMs > 0 ? options.effect : SceneEffect::none;
    const double time = options.timeMs;
    auto next = build(name, options, false);
    // current_ has not been moved yet, so a failed build leaves the current scene up, though the
    // overlay is already gone.
    if (!next) return false;
    // The new scene is created while the old one still exists. From here until current_ is set
    // again, currentScene() returns null, also inside the two will handlers.
    auto old = std::move(current_);
    if (old) old->hide(ScenePhase::will);
    next->show(ScenePhase::will);
    current_ = std::move(next);
    Scene* shown = current_.get();
    auto finishShow = [this, shown] {
        // The pointer is compared before it is used, as another scene may have become current by
        // the time the fade ends.
        if (current_.get() == shown) shown->show(ScenePhase::did);
    };
    if (effect == SceneEffect::none) {
        if (old) {
            old->hide(ScenePhase::did);
            destroyScene(std::move(old));
        }
        shown->show(ScenePhase::did);
        return true;
    }
    leavingScene_ = std::move(old);
    auto finishHide = [this] {
        if (!leavingScene_) return;
        leavingScene_->hide(ScenePhase::did);
        destroyScene(std::move(leavingScene_));
    };
    auto view = shown->viewPtr();
    // The first scene has nothing to fade out, so it fades in over the whole time whatever the
    // effect.
    if (effect == SceneEffect::crossFade || !leavingScene_) {
        // The old scene's fade is queued first, so when both end in the same update its did hide
        // comes before the new scene's did show.
        if (leavingScene_) startFade(leavingScene_->viewPtr(), 1, 0, time, finishHide);
        startFade(view, 0, 1, time, finishShow);
    } else {
        // Fade: the old scene goes out in the first half, the new one comes in in the second.
        view->alpha = 0;
        // With 500 ms the old scene takes 250 ms to go; its callback then destroys it and starts
        // the other 250 ms from the clock's time at that moment.
        startFade(leavingScene_->viewPtr(), 1, 0, time / 2,
                  [this, view, time, finishHide, finishShow] {
                      finishHide();
                      startFade(view, 0, 1, time / 2, finishShow);
                  });
    }
    return true;
}

bool SceneManager::showOverlay(const std::string& name, SceneOptions options) {
    if (!hasScene(name)) {
        logLine("unknown scene: " + name);
        return false;
    }
    finishAllFades();
    removeOverlayNow();  // one overlay at a time: the new one replaces it
    const bool fade = options.effect != SceneEffect::none && options.timeMs > 0;
    const double time = options.timeMs;
    auto next = build(name, options, true);
    if (!next) return false;
    overlay_ = std::move(next);
    Scene* shown = overlay_.get();
    shown->show(ScenePhase::will);
    if (!fade) {
        shown->show(ScenePhase::did);
        return true;
    }
    startFade(
        shown->viewPtr(), 0, 1, time,
        [this, shown] {
            if (overlay_.get() == shown) shown->show(ScenePhase::did);
        },
        options.effect == SceneEffect::scene ? shown : nullptr);
    return true;
}

void SceneManager::hideOverlay(SceneEffect effect, double timeMs) {
    if (!overlay_) return;
    // An overlay still fading in jumps to its end value and gets its did show before the will hide
    // below.
    finishAllFades();
    if (!overlay_) return;  // a finishing fade may have hidden it
    // From here overlayShown() is false, although the view may stay on screen until its fade ends.
    auto leaving = std::move(overlay_);
    leaving->hide(ScenePhase::will);
    if (effect == SceneEffect::none || timeMs <= 0) {
        leaving->hide(ScenePhase::did);
        destroyScene(std::move(leaving));
        return;
    }
    leavingOverlay_ = std::move(leaving);
    Scene* stepped = effect == SceneEffect::scene ? leavingOverlay_.get() : nullptr;
    // Starting from the view's present alpha avoids a jump: an overlay at 0.6 fades from 0.6 to 0.
    // A scene that draws its own steps counts down from 1.
    const float from = stepped ? 1.0f : leavingOverlay_->view().alpha;
    startFade(
        leavingOverlay_->viewPtr(), from, 0, timeMs,
        [this] {
            if (!leavingOverlay_) return;
            auto done = std::move(leavingOverlay_);
            done->hide(ScenePhase::did);
            destroyScene(std::move(done));
        },
        stepped);
}

void SceneManager::update(double nowMs) {
    if (fades_.empty()) return;
    auto batch = std::move(fades_);
    fades_.clear();
    std::vector<Fade> running;
    // Callbacks are held back until fades_ is rebuilt, since they may start fades or finish them
    // all.
    std::vector<std::function<void()>> finished;
    for (auto& f : batch) {
        auto view = f.view.lock();
        const double t = f.timeMs > 0 ? (nowMs - f.startMs) / f.timeMs : 1.0;
        // The small tolerance keeps a rounding error from costing one more frame. A vanished view
        // ends its fade early, but the callback still runs, so the scene change completes.
        if (t + 1e-9 >= 1.0 || !view) {
            if (view) applyFade(f, *view, f.to);
            if (f.done) finished.push_back(std::move(f.done));
        } else {
            // A fade from 1 to 0 over 500 ms, begun at 1000, gives 0.5 at 1250. A time before the
            // start counts as 0 and keeps the first value.
            applyFade(f, *view, static_cast<float>(f.from + (f.to - f.from) * std::max(0.0, t)));
            running.push_back(std::move(f));
        }
    }
    // Fades started by the callbacks below join after the ones still running.
    fades_ = std::move(running);
    for (auto& done : finished) done();
}

void SceneManager::collectGarbage() {
    if (graveyard_.empty()) return;
    // This deletes the scene objects, so no scene's handler may be running. It precedes
    // dropUnused() so that the scenes no longer hold their pictures.
    graveyard_.clear();
    // The pictures only the gone scene used (a minigame's art) need not stay in memory.
    app_.display().dropUnused();
#if defined(__GLIBC__)
    // Hand the pages the scene's pictures and objects held back to the system, so the process
    // does not keep the footprint of the largest scene it has shown.
    malloc_trim(0);
#endif
}

void SceneManager::shutdown() {
    // The callbacks are dropped without being run, so scenes in the leaving slots are destroyed
    // here instead. The destructor calls this again; after an explicit shutdown it finds the slots
    // empty.
    fades_.clear();
    if (leavingOverlay_) destroyScene(std::move(leavingOverlay_));
    if (overlay_) {
        overlay_->hide(ScenePhase::will);
        overlay_->hide(ScenePhase::did);
        destroyScene(std::move(overlay_));
    }
    if (leavingScene_) destroyScene(std::move(leavingScene_));
    if (current_) {
        current_->hide(ScenePhase::will);
        current_->hide(ScenePhase::did);
        destroyScene(std::move(current_));
    }
    graveyard_.clear();
}

}  // namespace engine
