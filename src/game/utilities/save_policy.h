#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
// free-spin pot grows, so a stopped game can settle the round (see round_record). Other
// occasions write at once, in a round or not.
//
// While a round is in play the player record is never written alone: the device record
// follows it, so the round's entry always matches the stored balance. At a round's start the
// device record goes first (a game stopped between the two writes has not been charged, and
// the entry is seen as settled); at its end the player record goes first (credited, then the
// entry cleared).
//
// A write that fails is said on standard error every time, shown to the player once per run,
// and counted (an autoplay whose saves failed ends non-zero); play goes on and the next
// occasion tries again with the record as it is then.
class SavePolicy {
  public:
    static constexpr const char* kFailedNotice = "Your progress could not be saved.";

    void saveAt(SaveOccasion occasion);
    // A spin started without a bet (a free spin, a respin): score updates wait for its end.
    void beginRound() { inRound_ = true; }
    bool inRound() const { return inRound_; }

    // Writes one record now (the occasions above call these).
    bool savePlayer();
    bool saveDevice();

    int64_t writes() const { return writes_; }
    int64_t failures() const { return failures_; }

    // Shows the failure notice; by default a toast. Set by tests.
    std::function<void(const std::string&)> notify;

  private:
    void failed(std::string_view file);

    bool inRound_ = false;
    bool noticeShown_ = false;
    int64_t writes_ = 0;
    int64_t failures_ = 0;
};

}  // namespace game
