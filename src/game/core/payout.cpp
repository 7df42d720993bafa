#include "game/core/payout.h"

#include <algorithm>
#include <cmath>

#include "game/utilities/number_format.h"

namespace game::core::payout {

double amountFrom(const Json& value) {
    double amount = 0;
    if (value.is_number()) {
        amount = value.get<double>();
    } else if (value.is_string()) {
        amount = utility::parseNumber(value.get<std::string>()).value_or(0);
    }
    return std::isfinite(amount) ? amount : 0;
}

WinTier winTier(double win, double maxWin, double bet) {
    const double t = maxWin * bet;
    if (t <= 0 || win <= 0) return WinTier::none;
    if (win >= 0.75 * t) return WinTier::mega;
    if (win >= 0.5 * t) return WinTier::awesome;
    if (win >= 0.25 * t) return WinTier::big;
    return WinTier::none;
}

CountPlan countPlan(double bet, double win) {
    constexpr double kMaximumMs = 7500;
    constexpr double kStepMs = 50;
    double minimumMs = 750;
    if (bet <= 25) {
        minimumMs = 250;
    } else if (bet <= 50) {
        minimumMs = 500;
    }
    CountPlan plan;
    plan.runningMs = std::clamp(std::fabs(bet - win) / 2, minimumMs, kMaximumMs);
    plan.steps = static_cast<int>(std::floor(plan.runningMs / kStepMs));
    plan.increment = plan.steps > 0 ? std::floor(win / plan.steps) : 0;
    plan.increment = std::max(plan.increment, 0.0);
    plan.remainder = win - plan.increment * plan.steps;
    return plan;
}

PotStep potStep(double freeSpinsLeft, double pot, double spinWin) {
    PotStep step;
    if (freeSpinsLeft > 0) {
        step.respin = true;
        step.pot = pot + spinWin;
        step.spinWin = 0;
        return step;
    }
    step.spinWin = pot + spinWin;
    step.pot = 0;
    step.zeroHudWin = true;
    return step;
}

}  // namespace game::core::payout

// ---------------------------------------------------------------------------------------------
// The flow.

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/events.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/scores.h"

namespace game::core::payout {

namespace {

using LinkPtr = std::shared_ptr<MachineLink>;

double freeSpinsLeft() {
    return static_cast<double>(globals().deviceTable.freeSpins);
}

void again(const LinkPtr& link) {
    if (link->state->functions.runPayout) {
        link->state->functions.runPayout(Json());
    } else {
        runPayout(link, Json());
    }
}

void sound(const LinkPtr& link, const std::string& name) {
    if (link->playSound) link->playSound(name);
}

void refreshHud(const LinkPtr& link) {
    if (link->state->functions.updateTextFields) link->state->functions.updateTextFields();
}

void endSpin(const LinkPtr& link) {
    if (link->state->functions.roundOver) {
        link->state->functions.roundOver();
    } else {
        utility::print("payout: no roundOver, the spin cannot end");
    }
}

// Opens an overlay of the flow; one that is not registered (a build without it) is skipped
// with a log line and the flow goes on, so the spin never hangs on it.
void openOverlay(const LinkPtr& link, const std::string& name, engine::SceneParams params = {}) {
    engine::SceneManager& scenes = link->app->scenes();
    engine::SceneOptions options;
    options.isModal = true;
    options.params = std::move(params);
    if (!scenes.hasScene(name) || !scenes.showOverlay(name, std::move(options))) {
        utility::print("payout: overlay " + name + " is not available; skipped");
        again(link);
    }
}

void startPendingMinigame(const LinkPtr& link) {
    link->app->timers().after(250, [link] {
        SceneState& state = *link->state;
        if (!state.functions.startMinigame) {
            utility::print("payout: no minigame to start; skipped");
            again(link);
            return;
        }
        const bool wasInMinigame = state.boolean.isInMinigame;
        state.functions.startMinigame();
        // A request that opened nothing (no minigame installed, or its scene missing) would
        // leave the spin waiting for a payout that never comes.
        if (!wasInMinigame && !link->app->scenes().overlayShown()) {
            utility::print("payout: the minigame did not open; skipped");
            again(link);
        }
    });
}

void showTierPicture(const LinkPtr& link, const std::string& path) {
    auto layer = link->state->groups.bigWin;
    if (!layer) return;
    engine::App& app = *link->app;
    auto picture = app.display().newImage(layer.get(), path, engine::kContentWidth / 2, 500);
    picture->name = "winTier";
    picture->setScale(0.3f);
    std::weak_ptr<engine::Image> weak = picture;
    engine::TweenOptions grow;
    grow.timeMs = 500;
    grow.onComplete = [weak, &app] {
        auto shown = weak.lock();
        if (!shown) return;
        shown->toFront();
        app.timers().after(1500, [weak] {
            if (auto p = weak.lock()) p->removeSelf();
        });
    };
    app.tweens().to(picture, engine::TweenProps{}.scale(1.2f), grow);
}

void creditWin(const LinkPtr& link, double win, bool skipSaving) {
    (void)link;  // the wallet tells CreditsChanged
    updateScores(win, skipSaving);
}

// The end shared by both payout modes. A prize handed in while the win was being presented
// (a minigame opened from a notification) is still unpaid: it gets its own round of the flow
// instead of being wiped with the paid win.
void finishPayout(const LinkPtr& link, double win) {
    SceneState& state = *link->state;
    state.number.amountWon = win;
    state.number.totalSpinWinnings = std::max(0.0, state.number.totalSpinWinnings - win);
    state.number.freeSpinWinnings = 0;
    state.boolean.isPayoutRunning = false;
    if (state.number.totalSpinWinnings > 0) {
        again(link);
        return;
    }
    endSpin(link);
}

// The win as big embossed digits, orange at the top fading to yellow at the bottom. Text has
// one fill colour, so the fade is built from horizontal bands, each a clipped copy.
std::shared_ptr<engine::Group> gradientNumber(engine::App& app, engine::Group* parent,
                                              const std::string& text, float x, float y) {
    engine::Display& display = app.display();
    auto group = display.newGroup(parent);
    group->setPosition(x, y);
    const std::string font = globals().fonts.size() > 2 ? globals().fonts[2] : std::string();
    engine::TextOptions options;
    options.text = text;
    options.font = font;
    options.fontSize = 500;
    // Measure once to know the height the bands have to cover.
    auto probe = display.newEmbossedText(group.get(), options);
    const float w = probe->width + 20;
    const float h = probe->height + 20;
    probe->removeSelf();
    constexpr int kBands = 8;
    const engine::Color top = engine::Color::hex(0xFF8A00);
    const engine::Color bottom = engine::Color::hex(0xFFF000);
    for (int i = 0; i < kBands; ++i) {
        const float bandTop = -h / 2 + h * i / kBands;
        auto band = display.newContainer(group.get(), w, h / kBands + 1);
        band->setAnchor(0, 0);
        band->setPosition(-w / 2, bandTop);
        auto copy = display.newEmbossedText(band.get(), options);
        copy->setPosition(w / 2, h / 2 - (bandTop + h / 2));
        copy->setFillColor(engine::Color::mix(top, bottom, (i + 0.5f) / kBands));
        copy->setEmbossColor(engine::Color::hex(0xFFF6C0), engine::Color::rgb(0, 0, 0));
    }
    return group;
}

void payoutShow(const LinkPtr& link, double win) {
    engine::App& app = *link->app;
    SceneState& state = *link->state;
    app.timers().after(300, [link] { sound(link, "payout"); });
    const ReelWindow& window = link->definition->reelData.data;
    auto layer = state.groups.bigWin;
    auto number =
        gradientNumber(app, layer.get(), utility::numberText(win), engine::kContentWidth / 2,
                       static_cast<float>(window.reelLocationY + window.reelHeight / 2));
    engine::TweenOptions shrink;
    shrink.timeMs = 250;
    app.tweens().to(number, engine::TweenProps{}.scale(0.2f), shrink);
    engine::TweenProps fly;
    fly.x = static_cast<float>(state.tables.winTextFieldLocation.x);
    fly.y = static_cast<float>(state.tables.winTextFieldLocation.y - 7);
    fly.scale(0.07f);
    engine::TweenOptions flight;
    flight.timeMs = 400;
    flight.delayMs = 1000;
    app.tweens().to(number, fly, flight);
    // Crediting runs on a timer: an overlay that cancels every tween in the app must not be
    // able to swallow the win or leave the spin without its end.
    std::weak_ptr<engine::Group> weak = number;
    app.timers().after(1000 + 400, [link, weak, win] {
        if (auto shown = weak.lock()) shown->removeSelf();
        if (link->winTextField) {
            if (auto field = link->winTextField()) {
                engine::TweenOptions pulse;
                pulse.timeMs = 300;
                pulse.easing = engine::Easing::continuousLoop;
                link->app->tweens().to(field, engine::TweenProps{}.scale(2.2f), pulse);
            }
        }
        creditWin(link, win, false);
        finishPayout(link, win);
    });
}

void payoutCount(const LinkPtr& link, double win) {
    SceneState& state = *link->state;
    const double bet = globals().storeTable.betAmount.toDouble();
    const CountPlan plan = countPlan(bet, win);
    if (plan.increment > 0) sound(link, "payout");
    auto added = std::make_shared<double>(0);
    auto finished = std::make_shared<bool>(false);
    auto finish = [link, win, added, finished] {
        if (*finished) return;
        *finished = true;
        creditWin(link, win - *added, false);
        finishPayout(link, win);
    };
    auto timer = std::make_shared<engine::TimerHandle>();
    *timer = link->app->timers().every(50, plan.steps,
                                       [link, plan, added, finish, timer, &state](int firing) {
                                           if (state.boolean.stopPayoutRequest) {
                                               state.boolean.stopPayoutRequest = false;
                                               timer->cancel();
                                               finish();
                                               return;
                                           }
                                           creditWin(link, plan.increment, true);
                                           *added += plan.increment;
                                           state.number.amountWon += plan.increment;
                                           refreshHud(link);
                                           if (firing >= plan.steps) finish();
                                       });
}

}  // namespace

void runPayout(const LinkPtr& link, const Json& specialWinAmount) {
    SceneState& state = *link->state;
    Functions& f = state.functions;
    Number& n = state.number;
    Boolean& b = state.boolean;
    const ReelTimings& reels = link->definition->machineData.reels;

    // 1, 2: a prize handed in joins the win still to be paid, or the pot during free spins.
    const double amount = amountFrom(specialWinAmount);
    b.isInMinigame = false;
    if (amount > 0) {
        if (freeSpinsLeft() > 0) {
            n.freeSpinWinnings += amount;
        } else {
            n.totalSpinWinnings += amount;
        }
        again(link);
        return;
    }
    // A win being presented is credited by its own timers; running the steps again now would
    // credit it a second time. What was handed in waits for its end.
    if (b.isPayoutRunning) return;
    // 3: a pending minigame.
    if (state.tables.isSpecialIcon.minigame) {
        state.tables.isSpecialIcon.minigame = false;
        startPendingMinigame(link);
        return;
    }
    // 4: five in a row.
    if (b.isFiveInARow) {
        b.isFiveInARow = false;
        sound(link, "payoutbig");
        openOverlay(link, "scenes/fiveinrow");
        return;
    }
    // 5: free spins owed by the gift popup or won by scatters. Without a scatter count to reach
    // (0 in the data) scatters win nothing, or every spin would award free spins for ever.
    const bool scattersWin =
        reels.scatterIconsNeeded > 0 && n.scatterIcons >= reels.scatterIconsNeeded;
    if (n.freeSpinsOwed > 0 || scattersWin) {
        double award = reels.freeSpinsFromScatters;
        if (n.freeSpinsOwed > 0) {
            award = n.freeSpinsOwed;
            n.freeSpinsOwed = 0;
        }
        n.scatterIcons = 0;
        if (f.showFreeSpinPopup) {
            f.showFreeSpinPopup(award);
        } else {
            utility::print("payout: no free-spins popup; skipped");
            again(link);
        }
        return;
    }
    // 6: a level reached.
    if (b.didUserlevelUp) {
        b.didUserlevelUp = false;
        refreshHud(link);
        engine::SceneParams params;
        params.set("getLevel", static_cast<double>(globals().storeTable.level));
        openOverlay(link, "scenes/levelup", std::move(params));
        return;
    }
    // 7: the winning paylines.
    if (!state.tables.winningPaylines.empty() && f.drawBoxes)
        f.drawBoxes(state.tables.tmpReelIcons);
    // 8: the free-spin pot.
    const double left = freeSpinsLeft();
    if (potStepApplies(left, n.freeSpinWinnings)) {
        const PotStep step = potStep(left, n.freeSpinWinnings, n.totalSpinWinnings);
        n.freeSpinWinnings = step.pot;
        n.totalSpinWinnings = step.spinWin;
        if (step.respin) {
            refreshHud(link);
            if (f.runRespins) {
                f.runRespins();
            } else {
                utility::print("payout: no respin; the free spins end");
                endSpin(link);
            }
            return;
        }
        if (step.zeroHudWin) n.amountWon = 0;
    }
    // 9: nothing won.
    const double win = n.totalSpinWinnings;
    if (win <= 0) {
        endSpin(link);
        return;
    }
    // 10: the mega-win celebration has shown this win; credit it at once.
    if (b.didCoinExplodeRun) {
        creditWin(link, win, false);
        n.amountWon = win;
        n.totalSpinWinnings = 0;
        refreshHud(link);
        if (link->saveRecords) link->saveRecords();
        endSpin(link);
        return;
    }
    // 11: double credits.
    if (f.isDoubleCredits && f.isDoubleCredits()) n.totalSpinWinnings = win * 2;
    const double paid = n.totalSpinWinnings;
    // 12: the win tier.
    const double bet = globals().storeTable.betAmount.toDouble();
    switch (winTier(paid, n.maxWin, bet)) {
        case WinTier::mega:
            b.didCoinExplodeRun = true;
            sound(link, "payoutbig");
            if (f.coinExplode) {
                f.coinExplode(5, paid);
            } else {
                again(link);
            }
            return;
        case WinTier::awesome:
            utility::print("awesomeWinRewarded");
            showTierPicture(link, "images/coinexplode/awesome.png");
            break;
        case WinTier::big:
            utility::print("bigWinRewarded");
            showTierPicture(link, "images/coinexplode/bigwin.png");
            break;
        case WinTier::none:
            break;
    }
    // 13: credit the win in the machine's payout mode.
    b.isPayoutRunning = true;
    if (link->definition->machineData.payoutMode == "count") {
        payoutCount(link, paid);
    } else {
        payoutShow(link, paid);
    }
}

}  // namespace game::core::payout

// ---------------------------------------------------------------------------------------------
// Installation into the machine scene.

#include "game/core/free_spins.h"
#include "game/core/payline_display.h"
#include "game/core/specials.h"
#include "game/scenes/coinexplode2.h"
#include "game/scenes/fiveinrow.h"
#include "game/scenes/freespins.h"

namespace game::core::payout {

void installWinning(const MachineLink& machine) {
    if (!machine.app || !machine.state || !machine.definition) return;
    auto link = std::make_shared<MachineLink>(machine);
    auto paylines = std::make_shared<payline_display::PaylineDisplay>(link);
    auto badges = std::make_shared<specials::Badges>(link);
    auto freeSpins = std::make_shared<free_spins::FreeSpins>(link);
    Functions& f = link->state->functions;
    engine::App& app = *link->app;

    // The link points at the scene's tables without owning them, so the closures stored in
    // those tables may hold it; the scene factories, kept by the app, hold it weakly.
    std::weak_ptr<MachineLink> weak = link;
    f.runPayout = [link](const Json& amount) { runPayout(link, amount); };
    f.drawBoxes = [paylines](const std::vector<ResultIcon>& icons) { paylines->drawBoxes(icons); };
    f.drawBadges = [badges] { badges->drawBadges(); };
    f.clearWinPresentation = [link, paylines, badges] {
        paylines->stop();
        badges->clear();
        if (auto group = link->state->groups.bonusesGroup) group->removeSelf();
        if (auto tiers = link->state->groups.bigWin) {
            // Only the tier pictures: the layer itself stays.
            std::vector<std::shared_ptr<engine::DisplayObject>> pictures;
            for (const auto& child : tiers->children()) {
                if (child->name == "winTier") pictures.push_back(child);
            }
            for (const auto& picture : pictures) picture->removeSelf();
        }
    };
    f.showFreeSpinPopup = [freeSpins](double total) { freeSpins->showFreeSpinPopup(total); };
    f.runRespins = [freeSpins] { freeSpins->runRespins(); };
    f.changeToFreespinBG = [freeSpins] { freeSpins->changeToFreespinBG(); };
    f.removeFreespinBG = [freeSpins] { freeSpins->removeFreespinBG(); };
    f.coinExplode = [&app](int tier, double creditsWon) {
        engine::SceneOptions options;
        options.isModal = true;
        options.params.set("tier", tier).set("creditsWon", creditsWon);
        app.scenes().showOverlay("scenes/coinexplode2", std::move(options));
    };

    auto payoutAgain = [weak] {
        if (auto l = weak.lock()) again(l);
    };
    engine::SceneManager& scenes = app.scenes();
    scenes.registerScene("scenes/coinexplode2", [payoutAgain] {
        return std::make_unique<scenes::coinexplode2::CoinExplodeScene>(payoutAgain);
    });
    scenes.registerScene("scenes/fiveinrow", [payoutAgain] {
        return std::make_unique<scenes::fiveinrow::FiveInRowScene>(payoutAgain);
    });
    scenes.registerScene("scenes/freespins", [weak] {
        return std::make_unique<scenes::freespins::FreeSpinsScene>([weak] {
            auto l = weak.lock();
            if (!l) return;
            again(l);
            if (l->state->functions.changeToFreespinBG) l->state->functions.changeToFreespinBG();
        });
    });
}

}  // namespace game::core::payout
