#include "game/utilities/fit_image.h"

#include <gtest/gtest.h>

namespace game::utility {
namespace {

struct FitCase {
    double w, h, boxW, boxH;
    bool enlarge;
    double scale;
};

TEST(FitImage, Table) {
    const FitCase cases[] = {
        {200, 100, 100, 100, true, 0.5},  // limited by the width
        {100, 200, 100, 100, true, 0.5},  // limited by the height
        {50, 50, 100, 100, false, 1.0},   // no enlarging
        {50, 50, 100, 100, true, 2.0},
        {50, 25, 100, 100, true, 2.0},     // by the height would be 4: too wide
        {300, 300, 150, 600, false, 0.5},  // shrinking happens either way
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(fitScale(c.w, c.h, c.boxW, c.boxH, c.enlarge), c.scale)
            << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH;
}

}  // namespace
}  // namespace game::utility
