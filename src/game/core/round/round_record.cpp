#include "game/core/round/round_record.h"

#include <algorithm>

#include "game/app/globals.h"
#include "game/core/wallet/wallet.h"
#include "game/utilities/save_policy.h"

namespace game::core::round_record {

void betTaken(records::DeviceRecord& device, const records::PlayerRecord& player, Credits bet) {
    records::RoundInPlay round;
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
    const std::optional<records::RoundInPlay> before = device.roundInPlay;
    records::RoundInPlay& round = openRound(device, player);
    round.fixed = true;
    round.owed = std::max(owed, Credits());
    round.credits = player.credits;
    return device.roundInPlay != before;
}

bool handedIn(records::DeviceRecord& device, const records::PlayerRecord& player, Credits prize) {
    if (prize <= Credits()) return false;
    records::RoundInPlay& round = openRound(device, player);
    round.owed += prize;
    round.credits = player.credits;
    return true;
}

void moved(records::DeviceRecord& device, const records::PlayerRecord& player, Credits win) {
    if (!device.roundInPlay) return;
    records::RoundInPlay& round = *device.roundInPlay;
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
                   ", " + amount.text() + " credits owed); nothing was paid";
    }
    return {};
}

Settlement settle(records::DeviceRecord& device, records::PlayerRecord& player, Wallet& wallet,
                  const std::vector<Credits>& ladder) {
    Settlement out;
    if (!device.roundInPlay) return out;
    const records::RoundInPlay round = *device.roundInPlay;
    device.roundInPlay.reset();
    if (round.credits != player.credits) {
        out.kind = Settlement::Kind::alreadySettled;
        return out;
    }
    const bool betOnLadder = round.bet == Credits() || ladder.empty() ||
                             std::find(ladder.begin(), ladder.end(), round.bet) != ladder.end();
    if (!betOnLadder || round.bet < Credits() || round.owed < Credits()) {
        out.kind = Settlement::Kind::outOfBounds;
        out.bet = round.bet;
        out.amount = round.owed;
        return out;
    }
    out.kind = round.fixed ? Settlement::Kind::credited : Settlement::Kind::refunded;
    out.amount = (round.fixed ? Credits() : round.bet) + round.owed;
    wallet.grant(out.amount, "recovery");
    return out;
}

void keepOwed(Credits owed) {
    Globals& g = globals();
    if (owes(g.deviceTable, g.storeTable, owed)) g.saves.saveAt(SaveOccasion::roundProgress);
}

void keepPrize(Credits prize) {
    Globals& g = globals();
    if (handedIn(g.deviceTable, g.storeTable, prize)) g.saves.saveAt(SaveOccasion::roundProgress);
}

engine::Connection follow(Wallet& wallet) {
    return wallet.onMove([](const CreditMove& move) {
        Globals& g = globals();
        if (move.kind == CreditMove::Kind::bet) {
            betTaken(g.deviceTable, g.storeTable, -move.amount);
        } else {
            moved(g.deviceTable, g.storeTable,
                  move.kind == CreditMove::Kind::win ? move.amount : Credits());
        }
    });
}

}  // namespace game::core::round_record
