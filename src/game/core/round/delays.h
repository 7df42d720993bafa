#pragma once

// The delays of a round, in milliseconds, each defined once.
namespace game::core::delays {

// From the last column's rest to `reelsStopped`.
inline constexpr double kReelsStoppedMs = 150;
// From evaluation to the payout flow.
inline constexpr double kPayoutMs = 250;
// From a column's rest one scatter short to the drumroll sound.
inline constexpr double kDrumrollMs = 500;
// From the payout flow's minigame step to the minigame.
inline constexpr double kPendingMinigameMs = 250;
// From the free-spin pot step to the next free spin.
inline constexpr double kRespinMs = 750;
// From the rewarded-video offer to the release of the machine.
inline constexpr double kVideoOfferReleaseMs = 500;
// From the release to the "spinOver" log line.
inline constexpr double kSpinOverLogMs = 200;
// "show" payout mode: the sound, the shown number's shrink, its flight to the win field.
inline constexpr double kPayoutSoundMs = 300;
inline constexpr double kShownWinShrinkMs = 250;
inline constexpr double kShownWinFlightDelayMs = 1000;
inline constexpr double kShownWinFlightMs = 400;
inline constexpr double kWinFieldPulseMs = 300;
// "count" payout mode: one step of the count.
inline constexpr double kCountStepMs = 50;
// The win-tier picture: its growth, then how long it stays in front.
inline constexpr double kTierGrowMs = 500;
inline constexpr double kTierShownMs = 1500;

}  // namespace game::core::delays
