#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/wallet/credits.h"
#include "game/utilities/records.h"

namespace engine {
class Group;
}

namespace game {

// When the records are written. Each occasion names the records it writes; every write
// rewrites the whole file atomically.
enum class SaveOccasion {
    initDone,         // end of start-up's init: player
    splashComplete,   // the splash has gone: device, then player
    scoresUpdated,    // updateScores without skipSaving: player (at the round's end in a round)
    betTaken,         // a paid spin took its bet: device, then player; a round begins
    roundProgress,    // a round's outcome is fixed or its free-spin pot grew: device
    roundOver,        // the end of a spin's follow-ups: player and device; the round ends
    roundSettled,     // start-up settled the round a stopped game left: player and device
    hudChange,        // low-credit top-up, sound button, bet change: player and device
    megaWinCredited,  // credits after a mega-win celebration: player and device
    levelReached,     // player and device
    powerupGranted,   // player and device
    giftEvent,        // rate-us shown, notification scheduled or tapped, gift popup: both
    playerChange,     // settings, profile, level-up overlay, sign-in, video offer, rank: player
    serverAnswer,     // restore and rank answers: player
    machineConfigs,   // machine configurations from the game server: device
};

// The one save policy. Within a round (from its start to roundOver) a score update and the
// mega-win credit do not write: the bet was written when it was taken and the round's end
// writes everything, so a spin writes the player record twice (its start and its end), however
// many wins it credits; the device record is also written when the outcome is fixed and when a
// free-spin pot grows, so a stopped game can settle the round (see round_record).
//
// The balance (player record) and the round in play (device record) must never disagree on
// disk: while a round is in play, or the stored device record still holds one, every occasion
// writes both records as one commit (loadsave::saveTogether), leaving out a record whose stored
// content is already current. Other occasions write the records they name.
//
// A save that fails is said on standard error once per change of state (the first failure, a
// new reason, and the first success after failures, with their count), and a notice stays up
// for the player while saves keep failing; it goes when one succeeds. Play goes on and the
// next occasion tries again with the records as they are then. A run that ends with its last
// save failed ends non-zero (exitCode).
class SavePolicy {
  public:
    static constexpr const char* kFailedNotice = "Your progress could not be saved.";

    void saveAt(SaveOccasion occasion);
    // A spin started without a bet (a free spin, a respin): score updates wait for its end.
    void beginRound() { inRound_ = true; }
    bool inRound() const { return inRound_; }

    // Writes one record now, with the other when the two must go together.
    bool savePlayer();
    bool saveDevice();

    int64_t writes() const { return writes_; }      // record files written or tried
    int64_t failures() const { return failures_; }  // saves that failed, in all
    bool failing() const { return failing_; }       // the last save failed

    // The run's exit code: code, or 1 (said on standard error) when the last save failed.
    int exitCode(int code) const;

    // Shows the failure notice; by default a toast that stays until saves work again. Set by
    // tests, with withdraw, which takes it away.
    std::function<void(const std::string&)> notify;
    std::function<void()> withdraw;

  private:
    bool write(bool player, bool device, bool deviceFirst);
    void succeeded();
    void failed(std::string_view files, int error, int64_t count);
    void showNotice();
    void hideNotice();

    bool inRound_ = false;
    bool storedRound_ = false;     // the device record last written holds a round in play
    bool journalPending_ = false;  // a commit's journal is left on disk, unfinished
    // What the files hold, as far as this run knows: their content, the balance, the round.
    std::string storedPlayer_, storedDevice_;
    std::optional<Credits> storedCredits_;
    std::optional<records::RoundInPlay> storedRoundEntry_;
    int64_t writes_ = 0;
    int64_t failures_ = 0;
    bool failing_ = false;
    int64_t failingFor_ = 0;  // failed saves since the last success
    std::string failReason_;  // where and why the saves fail, as last said
    std::shared_ptr<engine::Group> notice_;
    bool noticeUp_ = false;
};

}  // namespace game
