#include "game/core/round/round_record.h"

#include <algorithm>
#include <cmath>

#include "game/core/definition.h"
#include "game/core/machine/environment.h"
#include "game/core/powerups/boost_times.h"
#include "game/core/rules/free_spin_series.h"
#include "game/core/rules/outcome.h"
#include "game/core/wallet/wallet.h"
#include "game/minigames/level_factors.h"
#include "game/minigames/pharaoh_chest/chests.h"
#include "game/minigames/vertical_wheel/strip.h"
#include "game/utilities/save_policy.h"

namespace game::core::round_record {

void betTaken(records::DeviceRecord& device, const records::PlayerRecord& player, Credits bet) {
    records::RoundInPlay round;
    // With 41 spins in the stats the entry gets number 42; openRound, which opens one without a
    // bet, uses 41 as it stands.
    round.spin = player.stats.spins + 1;
    round.bet = bet;
    round.credits = player.credits;
    device.roundInPlay = round;
}

namespace {

records::RoundInPlay& openRound(records::DeviceRecord& device,
                                const records::PlayerRecord& player) {
    if (!device.roundInPlay) {
        records::RoundInPlay round;
        round.spin = player.stats.spins;
        device.roundInPlay = round;
    }
    return *device.roundInPlay;
}

}  // namespace

bool owes(records::DeviceRecord& device, const records::PlayerRecord& player, Credits owed) {
    // Copied before openRound can create an entry, so a newly opened round also counts as a
    // change.
    const std::optional<records::RoundInPlay> before = device.roundInPlay;
    records::RoundInPlay& round = openRound(device, player);
    round.fixed = true;
    // Replaces the debt rather than adding to it, so callers pass the whole amount still owed. A
    // negative amount becomes zero.
    round.owed = std::max(owed, Credits());
    round.credits = player.credits;
    return device.roundInPlay != before;
}

bool handedIn(records::DeviceRecord& device, const records::PlayerRecord& player, Credits prize) {
    // An empty or negative prize must not open a round.
    if (prize <= Credits()) return false;
    records::RoundInPlay& round = openRound(device, player);
    round.owed += prize;
    round.credits = player.credits;
    return true;
}

void moved(records::DeviceRecord& device, const records::PlayerRecord& player, Credits win) {
    if (!device.roundInPlay) return;
    records::RoundInPlay& round = *device.roundInPlay;
    // A win of 80 against 100 owed leaves 20; a win above the debt leaves zero, never a negative
    // debt.
    if (win > Credits()) round.owed = std::max(round.owed - win, Credits());
    round.credits = player.credits;
}

void ended(records::DeviceRecord& device) {
    device.roundInPlay.reset();
}

std::string Settlement::text() const {
    switch (kind) {
        case Kind::none:
            return "no round was left open";
        case Kind::refunded:
            return "the bet of an interrupted spin was refunded: " + amount.text() + " credits";
        case Kind::credited:
            return "an interrupted round was settled: " + amount.text() + " credits won";
        case Kind::alreadySettled:
            return "an interrupted round had been settled already";
        case Kind::outOfBounds:
            return "an interrupted round owed more than a round can (a bet of " + bet.text() +
                   ", " + amount.text() + " credits owed, at most " + most.text() +
                   "); nothing was paid";
        case Kind::deferred:
            return "an interrupted round waits for a start that can read the machine";
    }
    return {};
}

namespace {

// mostWonInOneSpin in bets. Each drawing of the badges counts the bonus icons on screen again,
// and a wild spread draws them once more for every orb, up to the rules' cap on orbs.
double mostBetsOneSpin(const MachineDefinition& machine) {
    const int columns = machine.derived.reelColumns;
    const int cells = columns * machine.derived.reelRows;
    double topPay = 0;
    for (const auto& row : machine.winningCombos.winAmounts)
        for (const PayEntry& e : row)
            if (e.isNumber) topPay = std::max(topPay, e.amount);
    int paylines = 0;
    for (const Payline& line : machine.winningCombos.paylines)
        paylines += line.valid && static_cast<int>(line.positions.size()) == columns;
    double wildMultiplier = 0;
    bool bonus = false, spread = false;
    for (const ReelIcon& icon : machine.reelData.reelIcons) {
        if (!icon.special) continue;
        const Special& s = *icon.special;
        if (s.wild && s.multiplier) wildMultiplier = std::max(wildMultiplier, *s.multiplier);
        bonus = bonus || (s.bonus && s.showIcon);
        spread = spread || s.wildSpread;
    }
    // The walk adds the run's wild multipliers; a sum of 0 pays as 1.
    const double lineMultiplier = std::max(1.0, columns * wildMultiplier);
    const double drawings = 1.0 + (spread ? static_cast<double>(kMaxOrbsPerSpin) : 0.0);
    const double bonusFactor = bonus ? 2.0 * cells * drawings : 1.0;
    return topPay * paylines * lineMultiplier * bonusFactor;
}

// The most one minigame of the machine pays at a level (from each minigame's rules: the
// credits per card, wedge, chest and barrel, and how many a game can hold).
double mostMinigamePrize(const MachineDefinition& machine, int64_t level) {
    const double l = static_cast<double>(minigames::levelFactor(static_cast<double>(level)));
    const double chestL =
        static_cast<double>(minigames::chestLevelFactor(static_cast<double>(level)));
    double most = 0;
    for (const std::string& name : machine.machineData.minigames) {
        double prize = 0;
        if (name == "select_card") {
            // A deal turns at most five cards before its sixth is a shuffle, one of them the
            // multiplier (x4 at most), the others credits (L x 25 x 10 at most); every deal from
            // the second holds one more bomb, so a game ends within seven deals. Adding every
            // credits card before the deal's multiplier is the most any order gives.
            const double card = l * 25 * 10;
            for (int deal = 1; deal <= 7; ++deal) prize = (prize + 5 * card) * 4;
        } else if (name == "vertical_wheel") {
            int top = 0;
            for (const auto& wedge : minigames::vertical_wheel::kWedges)
                top = std::max(top, wedge.value);
            prize = top * l;
        } else if (name == "pharaoh_chest") {
            prize = minigames::pharaoh_chest::kPicks * chestL * 25 * 10;
        } else if (name == "cut_rope") {
            // A barrel holds 250 x k x L, k up to 5; a miss pays 100 per level.
            prize = std::max(250.0 * 5 * l, 100.0 * static_cast<double>(level));
        }
        most = std::max(most, prize);
    }
    return most;
}

}  // namespace

Credits mostWonInOneSpin(const MachineDefinition& machine, Credits bet) {
    return Credits::fromDouble(mostBetsOneSpin(machine) * std::max(bet.toDouble(), 0.0));
}

Credits mostOwed(const MachineDefinition& machine, Credits stake, int64_t level) {
    const double bet = std::max(stake.toDouble(), 0.0);
    // Free spins: the scatters' award, won again at most as often as a series allows, one
    // item or notification grant, a gift's 20 and a level-up's 10.
    const double scatterAward =
        machine.machineData.reels.scatterIconsNeeded > 0
            ? std::clamp(machine.machineData.reels.freeSpinsFromScatters, 0.0,
                         kMaxFreeSpinsFromScatters)
            : 0.0;
    const double freeSpins = (1 + free_spins::kMaxRetriggersPerSeries) * scatterAward +
                             static_cast<double>(powerups::kMaxFreeSpins) + 20 + 10;
    const double spins = 1 + freeSpins;
    // A minigame icon in every spin, and one each from the level-up, the gift, an item and the
    // periodic count; a level-up overlay per spin and one while idle (250 at most each).
    const double minigames = spins + 4;
    const double levelUps = spins + 1;
    const double gift = std::max(100.0, 7 * bet);
    const double welcome = 1000;
    const double credits = static_cast<double>(powerups::kMaxCredits);
    const double most = spins * mostBetsOneSpin(machine) * bet +
                        minigames * mostMinigamePrize(machine, std::max<int64_t>(level, 1)) +
                        levelUps * 250 + gift + welcome + credits;
    // Double credits doubles it all. Machine data that makes no number of it bounds nothing.
    const double doubled = 2 * most;
    return std::isnan(doubled) ? Credits::fromUnits(Credits::kMaxUnits)
                               : Credits::fromDouble(doubled);
}

Settlement settle(records::DeviceRecord& device, records::PlayerRecord& player, Wallet& wallet,
                  const MachineDefinition* machine) {
    Settlement out;
    if (!device.roundInPlay) return out;
    if (!machine) {
        out.kind = Settlement::Kind::deferred;
        return out;
    }
    const records::RoundInPlay round = *device.roundInPlay;
    device.roundInPlay.reset();
    if (round.credits != player.credits) {
        out.kind = Settlement::Kind::alreadySettled;
        return out;
    }
    const std::vector<double>& ladder = machine->machineData.betValues;
    const bool betOnLadder =
        round.bet == Credits() ||
        std::any_of(ladder.begin(), ladder.end(),
                    [&](double rung) { return Credits::fromDouble(rung) == round.bet; });
    const Credits stake = round.bet > Credits() ? round.bet : player.betAmount;
    const Credits most = mostOwed(*machine, stake, player.level);
    // Until the outcome is fixed a paid round owes its bet back and nothing more: hand-ins
    // wait until the reels are at rest, when the outcome is fixed.
    const bool refundAndWin = !round.fixed && round.bet > Credits() && round.owed > Credits();
    if (!betOnLadder || round.bet < Credits() || round.owed < Credits() || round.owed > most ||
        refundAndWin) {
        out.kind = Settlement::Kind::outOfBounds;
        out.bet = round.bet;
        out.amount = round.owed;
        out.most = most;
        return out;
    }
    out.kind = round.fixed ? Settlement::Kind::credited : Settlement::Kind::refunded;
    out.amount = (round.fixed ? Credits() : round.bet) + round.owed;
    wallet.grant(out.amount, "recovery");
    return out;
}

void keepOwed(MachineEnvironment& environment, Credits owed) {
    if (owes(environment.device(), environment.store(), owed))
        environment.saves().saveAt(SaveOccasion::roundProgress);
}

void keepPrize(MachineEnvironment& environment, Credits prize) {
    if (handedIn(environment.device(), environment.store(), prize))
        environment.saves().saveAt(SaveOccasion::roundProgress);
}

engine::Connection follow(Wallet& wallet, MachineEnvironment& environment) {
    return wallet.onMove([&environment](const CreditMove& move) {
        if (move.kind == CreditMove::Kind::bet) {
            betTaken(environment.device(), environment.store(), -move.amount);
        } else {
            moved(environment.device(), environment.store(),
                  move.kind == CreditMove::Kind::win ? move.amount : Credits());
        }
    });
}

}  // namespace game::core::round_record
