/*
 * Turns the text of a capture moment into an anchor, a count and a delay, and ends the run when
 * that moment comes. parse() only reads text; quitAtMoment() builds a Watch that listens for
 * machine events or looks at the overlay on each frame. Both ways lead to Watch::anchorReached(),
 * which starts a single timer that quits the app. The Watch owns its connections and the timer, so
 * releasing the returned pointer calls the moment off.
 */
#include "game/app/capture_moment.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "engine/app/app.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/scene.h"

namespace game {

namespace {

// The whole text must be digits: "12ms" leaves a rest, "+5" and " 5" do not start a number, and a
// value too large for long long sets ec. from_chars does accept a minus sign, hence the test for
// negative values.
std::optional<long long> wholeNumber(std::string_view text) {
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out.append(text).push_back('"');
    return out;
}

// Accepts the full name or exactly its last part: for "scenes/cut_rope" both "scenes/cut_rope" and
// "cut_rope" match, but "rope" does not. With no overlay shown nothing matches.
bool overlayMatches(const std::string& shown, const std::string& wanted) {
    if (shown.empty()) return false;
    if (shown == wanted) return true;
    const auto slash = shown.rfind('/');
    return slash != std::string::npos && shown.compare(slash + 1, std::string::npos, wanted) == 0;
}

// Watches for the anchor, then quits the app afterMs later.
struct Watch {
    engine::App* app = nullptr;
    CaptureMoment moment;
    int seen = 0;
    bool armed = false;
    engine::Connection frames;
    engine::Connection events;
    engine::TimerHandle quit;
    double startMs = 0;
    bool overlaySettled = false;  // the overlay was seen shown, its fade-in over

    // Keeps a pending quit from firing after the watch has been released.
    ~Watch() { quit.cancel(); }
    void anchorReached() {
        // The overlay listeners come here again on every frame once their condition holds; without
        // this test each frame would start another timer.
        if (armed) return;
        armed = true;
        // Copies for the timer's lambda, so that it does not reach into the Watch.
        engine::App* target = app;
        const double startMs = this->startMs;
        quit = app->timers().after(moment.afterMs, [target, startMs] {
            std::fprintf(stderr, "orvanti: --screenshot-at reached at %.0f ms\n",
                         target->timers().nowMs() - startMs);
            target->quit();
        });
    }
    void counted() {
        // Equality makes exactly the n-th event count; later ones pass without effect.
        if (++seen == moment.count) anchorReached();
    }
};

}  // namespace

// For "spin3+500" the part after the last '+' gives afterMs 500, and "spin3" gives the spin anchor
// with count 3. A text without '+' is just a time and keeps the start anchor.
std::optional<CaptureMoment> CaptureMoment::parse(std::string_view text, std::string& error) {
    CaptureMoment moment;
    const auto plus = text.rfind('+');
    const std::string_view time = plus == std::string_view::npos ? text : text.substr(plus + 1);
    const auto ms = wholeNumber(time);
    if (!ms) {
        error =
            "needs a time in ms (MS, spin+MS, stop+MS, over+MS or OVERLAY+MS), not " + quoted(text);
        return std::nullopt;
    }
    moment.afterMs = static_cast<double>(*ms);
    if (plus == std::string_view::npos) return moment;

    std::string_view anchor = text.substr(0, plus);
    constexpr std::string_view kEnd = "end:";
    const bool atEnd = anchor.substr(0, kEnd.size()) == kEnd;
    if (atEnd) anchor.remove_prefix(kEnd.size());
    struct Named {
        std::string_view name;
        Anchor anchor;
    };
    constexpr Named kEvents[] = {
        {"spin", Anchor::spin}, {"stop", Anchor::stop}, {"over", Anchor::roundOver}};
    for (const Named& named : kEvents) {
        // After "end:" the rest is taken as an overlay's name, so "end:spin+5" means an overlay
        // called "spin" and not the spin event.
        if (atEnd) break;
        if (anchor.substr(0, named.name.size()) != named.name) continue;
        const std::string_view count = anchor.substr(named.name.size());
        if (count.empty()) {
            moment.anchor = named.anchor;
            return moment;
        }
        // The upper bound keeps the value within int for the cast below.
        if (const auto n = wholeNumber(count); n && *n >= 1 && *n <= 1000000) {
            moment.anchor = named.anchor;
            moment.count = static_cast<int>(*n);
            return moment;
        }
        // Digits outside the range, as in "spin0", are an error. Other endings fall through:
        // "spinner" begins with "spin" but goes on to be read as an overlay's name.
        if (!count.empty() && count.find_first_not_of("0123456789") == std::string_view::npos) {
            error = "counts " + std::string(named.name) + " events from 1";
            return std::nullopt;
        }
    }
    if (anchor.empty()) {
        error = "needs an anchor before '+' (spin, stop, over or an overlay's name)";
        return std::nullopt;
    }
    for (const char c : anchor) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '/' || c == '-';
        if (!allowed) {
            error = quoted(anchor) + " is not an overlay's name";
            return std::nullopt;
        }
    }
    moment.anchor = atEnd ? Anchor::overlayEnd : Anchor::overlay;
    moment.overlay = std::string(anchor);
    return moment;
}

std::shared_ptr<void> quitAtMoment(engine::App& app, const CaptureMoment& moment) {
    auto watch = std::make_shared<Watch>();
    watch->app = &app;
    watch->moment = moment;
    watch->startMs = app.timers().nowMs();
    // The listeners get a plain pointer because the Watch owns their connections; a shared pointer
    // in them would form a cycle and it would never be destroyed.
    Watch* w = watch.get();
    // When this is null, the spin, stop and round anchors attach no listener and the moment never
    // comes.
    core::CoreScene* scene = globals().machineScene;
    switch (moment.anchor) {
        case CaptureMoment::Anchor::start:
            w->anchorReached();
            break;
        case CaptureMoment::Anchor::spin:
            if (scene)
                w->events = scene->events().on<core::SpinStarted>(
                    [w](const core::SpinStarted&) { w->counted(); });
            break;
        case CaptureMoment::Anchor::stop:
            if (scene)
                w->events = scene->events().on<core::ReelsStopped>(
                    [w](const core::ReelsStopped&) { w->counted(); });
            break;
        case CaptureMoment::Anchor::roundOver:
            if (scene)
                w->events = scene->events().on<core::RoundOver>(
                    [w](const core::RoundOver&) { w->counted(); });
            break;
        case CaptureMoment::Anchor::overlay:
            w->frames = app.addFrameListener([w](const engine::FrameEvent&) {
                if (overlayMatches(w->app->scenes().overlayName(), w->moment.overlay))
                    w->anchorReached();
            });
            break;
        case CaptureMoment::Anchor::overlayEnd:
            // The overlay's hide starts with its fade-out, or at once without one.
            w->frames = app.addFrameListener([w](const engine::FrameEvent&) {
                engine::SceneManager& scenes = w->app->scenes();
                const bool shown = overlayMatches(scenes.overlayName(), w->moment.overlay);
                // The fade-in shows the overlay while still in transition, so it must not be taken
                // for the end. Only after a frame with the overlay shown and at rest does the next
                // frame that finds it in transition or gone reach the anchor.
                if (shown && !scenes.transitioning()) {
                    w->overlaySettled = true;
                } else if (w->overlaySettled) {
                    w->anchorReached();
                }
            });
            break;
    }
    return watch;
}

}  // namespace game
