/*
 * Creates the CSV file with its header, then, once follow() has subscribed to a wallet, appends
 * and flushes one line for each move reported.
 */
#include "game/core/wallet/ledger.h"

#include <cerrno>
#include <cstring>

namespace game {

std::string ledgerLine(const CreditMove& move) {
    return std::to_string(move.spin) + ',' + kindText(move) + ',' + move.amount.text() + ',' +
           move.credits.text();
}

std::unique_ptr<Ledger> Ledger::open(const std::filesystem::path& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the ledger " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<Ledger> ledger(new Ledger(file));
    // A header that fails to write still yields a ledger, with good() false from the start.
    ledger->good_ = std::fprintf(file, "%s\n", kHeader) > 0 && std::fflush(file) == 0;
    return ledger;
}

Ledger::~Ledger() {
    // Disconnected before the file closes, so that no later move can write to a closed handle.
    following_.disconnect();
    std::fclose(file_);
}

void Ledger::follow(Wallet& wallet) {
    following_ = wallet.onMove([this](const CreditMove& move) { write(move); });
}

void Ledger::write(const CreditMove& move) {
    const std::string line = ledgerLine(move) + '\n';
    // The flag is never set back, so one failed write or flush marks the whole ledger.
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
        good_ = false;
}

}  // namespace game
