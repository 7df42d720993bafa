#pragma once

#include <cstdint>
#include <vector>

// Diamonds and levels: the level thresholds, the climb through levels when diamonds land, the
// bar's width, how many pictures a diamond award flies as, the start-up correction and the two
// doubling boosts. Pure rules; the diamond bar (diamond_bar.h) draws them.
namespace game::core::diamonds {

// The diamonds needed to leave `level`: the bet cap of the next level picks a ladder value v,
// and log10(level + 1) * v * 10 is rounded up to hundreds and doubled, so the threshold is a
// multiple of 200. 0 for a level below 1 or an empty ladder (no threshold to reach).
double nextLevelDiamonds(double level, const std::vector<double>& ladder, double levelsNeeded);

struct Climb {
    double level = 0;
    double collected = 0;
    double threshold = 0;  // of the level reached
    int levelsGained = 0;
};

// Levels up as often as the collected diamonds allow; the surplus of the last level carries
// over. A zero threshold stops the climb. One climb takes at most kMaxLevelsPerClimb levels, so
// an absurd count from a restored record cannot freeze the game; the rest waits for the next.
inline constexpr int kMaxLevelsPerClimb = 10000;
Climb climb(double level, double collected, const std::vector<double>& ladder, double levelsNeeded);

// The bar's width for `collected` of `threshold`; a started bar narrower than 10 is drawn 15
// wide so it stays visible.
double barWidth(double maxWidth, double threshold, double collected);

// How many pictures an award flies as: one per 25 diamonds started, at most 15; none for an
// award of 0 or less.
int flyingImages(double award);

// Collected diamonds as start-up finds them: more than the threshold (a changed ladder, an
// edited record) or below zero start the level afresh; exactly the threshold is left for the
// first bar update to turn into a level-up.
double corrected(double collected, double threshold);

// Boosts run while their end time lies later than now (epoch seconds).
inline bool isRunning(double endTime, int64_t now) {
    return endTime > static_cast<double>(now);
}

}  // namespace game::core::diamonds
