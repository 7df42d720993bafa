#include "game/core/round/round_record.h"

#include <algorithm>

#include "game/app/globals.h"
#include "game/core/wallet/wallet.h"

namespace game::core::round_record {

void betTaken(records::DeviceRecord& device, const records::PlayerRecord& player, Credits bet) {
    records::RoundInPlay round;
    round.spin = player.stats.spins + 1;
    round.bet = bet;
    round.credits = player.credits;
    device.roundInPlay = round;
}

void owes(records::DeviceRecord& device, const records::PlayerRecord& player, Credits owed) {
    if (!device.roundInPlay) {
        records::RoundInPlay round;
        round.spin = player.stats.spins;
        device.roundInPlay = round;
    }
    records::RoundInPlay& round = *device.roundInPlay;
    round.fixed = true;
    round.owed = std::max(owed, Credits());
    round.credits = player.credits;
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
    }
    return {};
}

Settlement settle(records::DeviceRecord& device, records::PlayerRecord& player, Wallet& wallet) {
    Settlement out;
    if (!device.roundInPlay) return out;
    const records::RoundInPlay round = *device.roundInPlay;
    device.roundInPlay.reset();
    if (round.credits != player.credits) {
        out.kind = Settlement::Kind::alreadySettled;
        return out;
    }
    out.kind = round.fixed ? Settlement::Kind::credited : Settlement::Kind::refunded;
    out.amount = std::max(round.fixed ? round.owed : round.bet, Credits());
    wallet.grant(out.amount, "recovery");
    return out;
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
