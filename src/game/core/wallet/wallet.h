#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/connection.h"
#include "game/core/wallet/credits.h"
#include "game/utilities/records.h"

namespace game {

// One change of the player's credits.
struct CreditMove {
    enum class Kind { bet, win, grant };
    Kind kind = Kind::win;
    std::string source;  // what granted it (grants only): "topUp", "restore", ...
    Credits amount;      // signed: a bet is negative
    Credits credits;     // the balance after the move
    int64_t spin = 0;    // the spin it belongs to (the record's spin count; a bet: the next)
};

// The ledger's name of a move's kind: "bet", "win", "grant:<source>".
std::string kindText(const CreditMove& move);

// The only way credits move. A bet and a win also go into the day, week and month score buckets
// (keys from the reference clock); a grant (a top-up, a sign-in gift, a restore) changes the
// balance only. Amounts are exact (see Credits). Every move that changes the balance is told to
// the listeners, in order, after the record has changed; saving is the save policy's business.
class Wallet {
  public:
    using RecordAccess = std::function<records::PlayerRecord&()>;
    using KeySource = std::function<records::ScoreKeys()>;
    using Listener = std::function<void(const CreditMove&)>;

    Wallet(RecordAccess record, KeySource keys);

    Credits credits() const;

    // A paid spin's bet (a positive amount, taken off). Charged before the spin count rises.
    void chargeBet(Credits bet);
    // A credited win (positive; a negative one is taken as a bet would be).
    void creditWin(Credits win);
    // Credits that are neither a bet nor a win; the buckets stay as they are.
    void grant(Credits amount, std::string_view source);
    // Sets the balance outright (a restore from the game server), as a grant of the difference.
    void setBalance(Credits balance, std::string_view source);

    // CreditsChanged: called after every move that changed the balance.
    engine::Connection onMove(Listener listener) { return listeners_.add(std::move(listener)); }

  private:
    void scored(CreditMove::Kind kind, Credits amount);
    void tell(CreditMove::Kind kind, std::string_view source, Credits amount);

    RecordAccess record_;
    KeySource keys_;
    engine::ListenerList<Listener> listeners_;
};

}  // namespace game
