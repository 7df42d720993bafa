/*
 * Grants power-up items and shows a countdown badge for each timed boost that runs. A boost item
 * only moves that boost's stored end time, while credits, free spins and the minigame wait for the
 * machine to be at rest and then go through its own payout, popup or minigame start. The badge
 * code reads the end times back and fills the empty badge slots in the machine state's groups, so
 * a boost must be stored before its badge is asked for. Queued and timed work is tied to alive_,
 * because it captures the feature by plain pointer.
 */
#include "game/core/powerups/powerups.h"

#include <algorithm>
#include <vector>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/particles/particle_emitter.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/feature_overlays.h"
#include "game/core/powerups/boost_times.h"
#include "game/core/services.h"
#include "game/core/state.h"
#include "game/utilities/countdown_badge.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"
#include "game/utilities/save_policy.h"

namespace game::core::powerups {

namespace {

struct BadgeLook {
    Boost boost;
    const char* headline;
    const char* subline;
};
constexpr BadgeLook kBadges[] = {{Boost::doubleDiamonds, "X2", "DIAMONDS"},
                                 {Boost::doubleCredits, "X2", "CREDITS"},
                                 {Boost::minigameOdds, "MORE", "MINIGAMES"}};

// Returns the slot by reference, so that callers can fill or reset it in place.
std::shared_ptr<engine::Group>& slot(Groups& groups, Boost boost) {
    switch (boost) {
        case Boost::doubleDiamonds:
            return groups.doubleDiamondTimerPopup;
        case Boost::doubleCredits:
            return groups.doubleCreditsTimerPopup;
        case Boost::minigameOdds:
            return groups.miniGameTimerPopup;
    }
    return groups.miniGameTimerPopup;
}

int64_t now() {
    return globals().wallClock().nowSeconds();
}

struct RowPlace {
    Boost boost;
    std::shared_ptr<engine::Group> badge;
    float x = 0, y = 0, scale = 1;
};

// The badges stand in one row between the top bar and the machine's title, never over it and
// never past the screen's edges: double diamonds 15 in from the left edge, double credits at
// the right edge, more minigames between them, just left of the centre when there is room. A
// row too wide for the screen (a clock of 1440:00) is scaled down as a whole.
void layoutBadgeRow(std::vector<RowPlace>& row) {
    // The row must hold at least one badge, as size() - 1 is unsigned and would wrap on an empty
    // one. With three badges two gaps are kept, so room is the content width less 31.
    constexpr float kLeft = 15, kRight = engine::kContentWidth, kGap = 8;
    float widths = 0;
    for (const RowPlace& p : row) widths += p.badge->localBounds().w;
    const float room = kRight - kLeft - kGap * static_cast<float>(row.size() - 1);
    // Only the badges shrink, the gaps keep their size: widths of 400 in a room of 300 give 0.75.
    const float scale = widths > room ? room / widths : 1.0f;
    float leftEdge = kLeft, rightEdge = kRight;
    // Both outer badges are measured first, because the middle one is placed between their inner
    // edges.
    for (const RowPlace& p : row) {
        const float w = p.badge->localBounds().w * scale;
        if (p.boost == Boost::doubleDiamonds) leftEdge = kLeft + w + kGap;
        if (p.boost == Boost::doubleCredits) rightEdge = kRight - w - kGap;
    }
    for (RowPlace& p : row) {
        const engine::RectF box = p.badge->localBounds();
        const float w = box.w * scale;
        p.scale = scale;
        // The bounds need not start at the badge's origin. A box.y of -20 at scale 0.5 gives y =
        // 120, which puts the visible top at 110.
        p.y = PowerUpsFeature::kBadgeTop - box.y * scale;
        switch (p.boost) {
            case Boost::doubleDiamonds:
                p.x = kLeft + w / 2;
                break;
            case Boost::doubleCredits:
                p.x = kRight - w / 2;
                break;
            case Boost::minigameOdds: {
                // This is a left edge, not a middle: a badge 100 wide starts 40 left of the
                // screen's centre.
                const float wanted = engine::kContentWidth / 2 - 0.4f * w;
                // std::clamp needs its upper bound not below the lower one, hence the max. When
                // the space is too narrow, the edge beside double diamonds wins.
                const float left = std::clamp(wanted, leftEdge, std::max(leftEdge, rightEdge - w));
                p.x = left + w / 2;
                break;
            }
        }
    }
}

}  // namespace

PowerUpsFeature::PowerUpsFeature(Services& services, std::shared_ptr<FeatureOverlays> overlays)
    : services_(services), overlays_(std::move(overlays)) {
    normaliseBoostEnds(now());
    // Badges of the boosts still running, 2 s after the app starts or comes back.
    auto rebuild = [this] {
        engine::TimerOptions owned;
        owned.withOwner(alive_);
        services_.app.timers().after(
            kBadgeDelayMs,
            [this] {
                // The clock may have changed since the last check, so the end times are corrected
                // before the badges read them, and saved only when one moved.
                if (normaliseBoostEnds(now())) services_.machine.saveRecords();
                createPowerupTimers(std::nullopt);
            },
            owned);
    };
    connections_.push_back(
        services_.events.on<AppStarted>([rebuild](const AppStarted&) { rebuild(); }));
    connections_.push_back(
        services_.events.on<AppResumed>([rebuild](const AppResumed&) { rebuild(); }));
    registerOverlays();
}

PowerUpsFeature::~PowerUpsFeature() = default;

// The grant may run much later and captures the feature, so it is dropped when alive_ has gone by
// then.
void PowerUpsFeature::grantAtRest(const std::string& source, std::function<void()> grant) {
    std::weak_ptr<int> alive = alive_;
    services_.whenAtRest(source, [alive, grant = std::move(grant)] {
        if (alive.lock()) grant();
    });
}

// The name picks the path, and a value that itemValue rejects is logged and grants nothing. Every
// path still reaches the save and the badge call at the end.
void PowerUpsFeature::runPowerupItem(const std::string& itemName, const FeatureJson& value) {
    Machine& machine = services_.machine;
    const int64_t t = now();
    if (auto boost = boostNamed(itemName)) {
        if (auto seconds = itemValue(value, kMaxBoostSeconds)) {
            // A boost with 100 s left that is granted 600 ends 700 s from t, but minigame odds
            // would end 600 s from t. The same t serves as the base throughout.
            setBoostEnd(*boost, grantedEnd(*boost, boostEnd(*boost), t, *seconds));
            if (*boost != Boost::minigameOdds) machine.updateTextFields();
        } else {
            utility::print("runPowerupItem: " + itemName + " needs a whole number of seconds, got",
                           value);
        }
    } else if (itemName == "credits") {
        if (auto credits = itemValue(value, kMaxCredits)) {
            // The amount is copied into the closure, since the optional is gone when a waiting
            // grant runs. The machine is locked before the payout flow starts, and that flow
            // releases it.
            grantAtRest("power-up credits", [this, amount = *credits] {
                services_.machine.lock();
                services_.machine.runPayout(FeatureJson(amount));
            });
        } else {
            utility::print("runPowerupItem: credits need a whole number, got", value);
        }
    } else if (itemName == "freeSpins") {
        if (auto spins = itemValue(value, kMaxFreeSpins)) {
            grantAtRest("power-up free spins", [this, spins = *spins] {
                services_.machine.lock();
                services_.machine.showFreeSpinPopup(static_cast<double>(spins));
            });
        } else {
            utility::print("runPowerupItem: free spins need a whole number, got", value);
        }
    } else if (itemName == "miniGame") {
        grantAtRest("power-up minigame", [this] {
            Machine& m = services_.machine;
            m.lock();
            // A minigame that cannot start must not leave the machine blocked: the payout flow
            // ends the round and releases it.
            if (!m.startMinigame()) m.runPayout();
        });
    } else {
        utility::print("runPowerupItem: unknown item", itemName);
    }
    globals().saves.saveAt(SaveOccasion::powerupGranted);
    // Only a boost's name matches a badge, so "credits" or "miniGame" creates none.
    createPowerupTimers(itemName);
}

// Works in two passes: missing badges are created first, then the whole row is laid out, since a
// new badge can move or shrink the others. Without a type every boost is considered. Calling it
// again is harmless, as slots with a live badge are skipped.
void PowerUpsFeature::createPowerupTimers(const std::optional<std::string>& timerType) {
    if (timerType) utility::print("createPowerupTimers:", *timerType);
    engine::App& app = services_.app;
    auto view = services_.machine.view();
    if (!view) return;
    Groups& groups = services_.machine.state().groups;
    const bool effects = globals().storeTable.specialeffects;
    std::vector<RowPlace> fresh;
    for (const BadgeLook& look : kBadges) {
        if (timerType && *timerType != boostName(look.boost)) continue;
        auto& badgeSlot = slot(groups, look.boost);
        // A live badge stays even when its boost was just extended, because its callback reads the
        // stored end time whenever it is called.
        if (badgeSlot && !badgeSlot->isRemoved()) continue;
        if (!boostRunning(look.boost, now())) continue;
        const Boost boost = look.boost;
        std::weak_ptr<int> alive = alive_;
        auto badge = utility::showCountdownTimer(
            app, view.get(), look.headline, look.subline,
            [boost] { return clampedEnd(boostEnd(boost), globals().wallClock().nowSeconds()); }, 30,
            [alive, &groups, boost] {
                // The alive_ check comes before groups is touched, as that reference is captured
                // too.
                if (!alive.lock()) return;
                auto& s = slot(groups, boost);
                // The slot is cleared only if its badge is really removed, so a newer badge
                // standing there is kept.
                if (s && s->isRemoved()) s.reset();
            });
        badgeSlot = badge;
        fresh.push_back({boost, badge});
    }
    if (fresh.empty()) return;

    // The row as it stands with the new badges: where each one comes to rest.
    std::vector<RowPlace> row;
    for (const BadgeLook& look : kBadges) {
        auto& badge = slot(groups, look.boost);
        if (badge && !badge->isRemoved()) row.push_back({look.boost, badge});
    }
    layoutBadgeRow(row);
    for (const RowPlace& place : row) {
        const auto& badge = place.badge;
        // New badges are recognised by pointer identity, because the row is rebuilt from the
        // slots.
        const bool isNew = std::any_of(fresh.begin(), fresh.end(), [&](const RowPlace& f) {
            return f.badge == badge;
        });
        if (!isNew) {
            // A badge already shown makes room by gliding to its new place.
            if (badge->x != place.x || badge->xScale != place.scale)
                app.tweens().to(badge, engine::TweenProps{.x = place.x}.scale(place.scale),
                                {.timeMs = kSlideMs / 2, .easing = engine::Easing::outQuad});
            continue;
        }
        const engine::RectF box = badge->localBounds();
        const float w = box.w * place.scale, h = box.h * place.scale;
        float fromX = place.x, fromY = place.y;
        switch (place.boost) {
            case Boost::doubleDiamonds:
                // x is the badge's middle, so a badge 80 wide starts with its right edge 40
                // outside the screen.
                fromX = -w;
                break;
            case Boost::doubleCredits:
                fromX = engine::kContentWidth + w;
                break;
            case Boost::minigameOdds:
                fromY = -h;
                break;
        }
        badge->setScale(place.scale);
        badge->setPosition(fromX, fromY);
        // The badge can be removed during its slide, so the completion holds it weakly and adds no
        // sparkle to one that has gone.
        std::weak_ptr<engine::Group> weakBadge = badge;
        app.tweens().to(badge, engine::TweenProps{.x = place.x, .y = place.y},
                        {.timeMs = kSlideMs,
                         .easing = engine::Easing::inOutBack,
                         .onComplete = [&app, weakBadge, effects] {
                             auto b = weakBadge.lock();
                             if (!b || !effects) return;
                             // The sparkle rides with its badge and goes with it.
                             auto emitter = engine::ParticleEmitter::create(
                                 app, b.get(), "images/particles/timer.json");
                             if (emitter) emitter->toBack();
                         }});
    }
}

// A name that is no boost counts as not running.
bool PowerUpsFeature::isRunning(const std::string& name) const {
    const auto boost = boostNamed(name);
    return boost && boostRunning(*boost, now());
}

void PowerUpsFeature::registerOverlays() {
    // The overlays receive this feature itself, so what they grant takes the same path as any
    // other item.
    services_.overlays.add(kLevelUpOverlay, [this] {
        Machine& m = services_.machine;
        return overlays_->levelUp(m.handIns(), *this, m.definition());
    });
    services_.overlays.add(kPowerupsOverlay, [this] {
        return overlays_->powerupsShop(*this, services_.machine.definition());
    });
}

FeatureInstall install(std::shared_ptr<FeatureOverlays> overlays) {
    // The closure shares ownership of overlays, so it can run after install has returned.
    return [overlays](engine::App&, Services& services) {
        services.features.provide(std::make_unique<PowerUpsFeature>(services, overlays));
    };
}

}  // namespace game::core::powerups
