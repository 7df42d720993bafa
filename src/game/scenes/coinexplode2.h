#pragma once

// The mega-win celebration (scene "scenes/coinexplode2"): sparkles, spotlights, the count to the
// win, a tap to finish. It credits nothing; its closing hands control back to the payout flow.
namespace game::scenes::coinexplode2 {

// How the count runs up to the total.
struct CountPlan {
    double total = 0;  // the credits won, rounded down
    double runningMs = 0;
    int steps = 0;
    double step = 0;  // added each 50 ms
};
CountPlan countPlan(double creditsWon);

}  // namespace game::scenes::coinexplode2
