#pragma once

#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "game/core/wallet/credits.h"
#include "game/utilities/records.h"

namespace game {
class Wallet;
}
namespace game::core {
struct MachineDefinition;
class MachineEnvironment;
}

// The round in play, kept in the device record (`roundInPlay`) as it goes, so that a game
// stopped mid-round (killed, out of battery) neither keeps a bet whose spin never ended nor
// drops what the round had already won. The next start settles it.
//
// Whether the settlement is still owed is told by the player's balance: the entry keeps the
// balance it was written against, and every credit move updates both together. The records are
// two files; a stored player record with another balance was written after the entry, so the
// round was settled (or its credits saved) by then, and nothing is paid twice.
namespace game::core::round_record {

// A paid spin took its bet: a round opens that owes the bet back until its outcome is fixed.
void betTaken(records::DeviceRecord& device, const records::PlayerRecord& player, Credits bet);
// The outcome is fixed (the reels are at rest), the free-spin pot grew or the win about to be
// credited is known (doubled under double credits): the round owes what it has won and not
// credited. A spin without a bet (a series given by a gift) opens one here. Returns whether the
// entry changed (and so is worth writing).
bool owes(records::DeviceRecord& device, const records::PlayerRecord& player, Credits owed);
// A prize handed in to the payout (a minigame, the level-up award, a gift): owed on top.
bool handedIn(records::DeviceRecord& device, const records::PlayerRecord& player, Credits prize);
// Credits moved during the round: a win is owed that much less; any move moves the balance
// the entry is written against.
void moved(records::DeviceRecord& device, const records::PlayerRecord& player, Credits win);
// The round's follow-ups are over: nothing more is owed.
void ended(records::DeviceRecord& device);

struct Settlement {
    enum class Kind {
        none,            // no round was left open
        refunded,        // the bet of a spin whose outcome was not fixed yet
        credited,        // what a fixed outcome (and its free-spin pot) had won
        alreadySettled,  // the player record was written after the entry: nothing owed
        outOfBounds,     // more than any round can owe (a crafted entry): nothing paid
        deferred,        // the machine could not be read: the entry waits for a start that can
    };
    Kind kind = Kind::none;
    Credits amount;
    Credits bet;               // outOfBounds: the entry's bet
    Credits most;              // outOfBounds: the most a round at that bet could owe
    std::string text() const;  // for the log
};

// The most one round can owe on top of its bet, at the stake its spins are played at, for a
// player at a level: every spin it can hold (the paid one and the longest free-spin series the
// machine, gifts and items can give) winning the largest the pay table, paylines, wild
// multipliers and bonus count allow, the most each prize it can be handed pays (minigames at
// the level, level-up awards, a gift, the welcome bonus, a credits item), all doubled by double
// credits. No honest round owes more.
Credits mostOwed(const MachineDefinition& machine, Credits stake, int64_t level);
// The largest win one spin at a bet can have: every payline paying the pay table's top entry
// times the most its wilds' multipliers add up to, times the largest bonus factor.
Credits mostWonInOneSpin(const MachineDefinition& machine, Credits bet);

// At start: settles the round the last run left open, as a wallet grant "recovery". A round
// whose bet is no rung of the machine's ladder, whose amounts are below zero, that owes more
// than mostOwed() or that owes a win on top of a refund (a round owes only its bet until its
// outcome is fixed) is out of bounds: the entry goes and nothing is paid. Without a machine
// (its files unreadable) nothing can be judged: the entry stays and nothing is paid.
Settlement settle(records::DeviceRecord& device, records::PlayerRecord& player, Wallet& wallet,
                  const MachineDefinition* machine);

// The game's own records: owes() or handedIn() on the environment's records, and the device
// record written when the entry changed.
void keepOwed(MachineEnvironment& environment, Credits owed);
void keepPrize(MachineEnvironment& environment, Credits prize);

// Follows the wallet for the environment's records: a bet opens a round, every other move is
// told to the open one.
engine::Connection follow(Wallet& wallet, MachineEnvironment& environment);

}  // namespace game::core::round_record
