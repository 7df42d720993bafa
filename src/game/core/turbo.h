#pragma once

// Turbo: a setting of the player that shortens the reels' spin and the payline display's
// cycle. The outcome of a spin is the same; only its presentation is faster. Off, every
// timing stays as the machine defines it.
namespace game::core::turbo {

inline constexpr const char* kSetting = "turbo";  // the player record's member
inline constexpr double kFactor = 0.4;

// Whether the player switched turbo on.
bool on();
// A presentation duration as turbo has it.
double scaled(double ms);

}  // namespace game::core::turbo
