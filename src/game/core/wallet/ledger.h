#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/connection.h"
#include "game/core/wallet/wallet.h"

namespace game {

// `--ledger FILE`: one CSV line per credit move, after the header "spin,kind,amount,credits":
// the spin number, "bet", "win" or "grant:<source>", the signed amount and the balance after
// it, numbers as plain decimals. Each line is flushed as it is written, so the file is complete
// up to the last move even when the game is killed.
class Ledger {
  public:
    static constexpr const char* kHeader = "spin,kind,amount,credits";

    // Creates (or empties) the file and writes the header; nullptr and a reason on failure.
    static std::unique_ptr<Ledger> open(const std::filesystem::path& path, std::string& error);
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // Writes every move of the wallet from now on, for as long as the Ledger lives.
    void follow(Wallet& wallet);
    void write(const CreditMove& move);
    // False once a line could not be written (a full disk).
    bool good() const { return good_; }

  private:
    explicit Ledger(std::FILE* file) : file_(file) {}
    std::FILE* file_;
    bool good_ = true;
    engine::Connection following_;
};

// The line for one move, without its newline.
std::string ledgerLine(const CreditMove& move);

}  // namespace game
