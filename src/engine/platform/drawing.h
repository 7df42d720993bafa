#pragma once

#include <memory>
#include <string>

#include "engine/platform/style.h"

namespace engine {

class Display;
class Group;
class Text;

// Pieces the platform layer draws with: a panel with a rim, a rounded push button, a text.
namespace platform_drawing {

// A rounded panel of w x h centred on the group's origin: a soft shadow, the rim, the
// gradient body and a highlight along the top.
void panel(Display& display, Group& parent, float w, float h, const PlatformStyle& style);

// A button group at (x, y) whose box is w x h, with its label. Touch it to see it pressed.
std::shared_ptr<Group> button(Display& display, Group& parent, const std::string& label, float x,
                              float y, float w, float h, const PlatformStyle& style);

std::shared_ptr<Text> text(Display& display, Group& parent, const std::string& content,
                           const std::string& font, float size, Color color, float x, float y,
                           float wrapWidth = 0);

}  // namespace platform_drawing
}  // namespace engine
