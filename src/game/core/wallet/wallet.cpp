/*
 * Changes the player's record and reports what really changed. Bets and wins pass through
 * scored(), which also feeds the score buckets, while grants touch the balance alone; both end in
 * tell(), which builds the move from the updated record and hands it to the listeners.
 */
#include "game/core/wallet/wallet.h"

namespace game {

std::string kindText(const CreditMove& move) {
    switch (move.kind) {
        case CreditMove::Kind::bet:
            return "bet";
        case CreditMove::Kind::win:
            return "win";
        case CreditMove::Kind::grant:
            break;
    }
    return "grant:" + move.source;
}

Wallet::Wallet(RecordAccess record, KeySource keys)
    : record_(std::move(record)), keys_(std::move(keys)) {}

Credits Wallet::credits() const {
    return record_().credits;
}

void Wallet::chargeBet(Credits bet) {
    scored(CreditMove::Kind::bet, -bet);
}

void Wallet::creditWin(Credits win) {
    scored(win < Credits() ? CreditMove::Kind::bet : CreditMove::Kind::win, win);
}

void Wallet::grant(Credits amount, std::string_view source) {
    records::PlayerRecord& record = record_();
    const Credits before = record.credits;
    record.credits += amount;
    // The difference is reported, not the requested amount, since the addition may have been
    // clamped at the credit limit.
    tell(CreditMove::Kind::grant, source, record.credits - before);
}

void Wallet::setBalance(Credits balance, std::string_view source) {
    // With a balance of 120 and a target of 100, this grants -20.
    grant(balance - record_().credits, source);
}

void Wallet::scored(CreditMove::Kind kind, Credits amount) {
    records::PlayerRecord& record = record_();
    const Credits before = record.credits;
    records::addScore(record, amount, keys_());
    tell(kind, {}, record.credits - before);
}

void Wallet::tell(CreditMove::Kind kind, std::string_view source, Credits amount) {
    // A move that changed nothing (a zero win, a balance already at its limit) is no move.
    if (amount == Credits()) return;
    const records::PlayerRecord& record = record_();
    CreditMove move;
    move.kind = kind;
    move.source = std::string(source);
    move.amount = amount;
    move.credits = record.credits;
    // A bet is charged before the spin count rises, so it names the next spin: after 7 spins the
    // bet carries 8, and so does its win once the count has risen.
    move.spin = record.stats.spins + (kind == CreditMove::Kind::bet ? 1 : 0);
    listeners_.walk([&move](const Listener& listener) {
        listener(move);
        return false;
    });
}

}  // namespace game
