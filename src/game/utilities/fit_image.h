#pragma once

namespace engine {
class DisplayObject;
}

namespace game::utility {

// The uniform scale that fits a w x h picture into a box: by the height, or by the width when
// that would make it too wide. Without enlarge a picture smaller than the box keeps its size.
double fitScale(double width, double height, double boxWidth, double boxHeight, bool enlarge);

// Scales the object to fit the box, on top of any scale it already has.
void fitImage(engine::DisplayObject& image, double boxWidth, double boxHeight, bool enlarge);

}  // namespace game::utility
