/*
 * Finds one scale for both axes, so proportions survive, and multiplies it into the object's
 * present scale.
 */
#include "game/utilities/fit_image.h"

#include "engine/display/display_object.h"

namespace game::utility {

double fitScale(double width, double height, double boxWidth, double boxHeight, bool enlarge) {
    // A picture without a size keeps scale 1, which also avoids dividing by zero.
    if (width <= 0 || height <= 0) return 1;
    double scale = boxHeight / height;
    // For 200 x 100 in a 100 x 100 box the height gives 1, but 200 is too wide, so the width gives
    // 0.5.
    if (width * scale > boxWidth) scale = boxWidth / width;
    if (!enlarge && scale > 1) return 1;
    return scale;
}

void fitImage(engine::DisplayObject& image, double boxWidth, double boxHeight, bool enlarge) {
    const double scale = fitScale(image.width, image.height, boxWidth, boxHeight, enlarge);
    image.xScale = static_cast<float>(image.xScale * scale);
    image.yScale = static_cast<float>(image.yScale * scale);
}

}  // namespace game::utility
