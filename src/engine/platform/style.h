#pragma once

#include <string>

#include "engine/display/geometry.h"

namespace engine {

// The look of what the platform layer draws itself (alerts, the desktop ads): fonts by the
// names the game registered, and a panel palette. The defaults are the engine's default font
// on a dark violet panel with a gold rim.
struct PlatformStyle {
    std::string titleFont{};
    std::string bodyFont{};
    Color panelTop = Color::hex(0x3B1A8F);
    Color panelBottom = Color::hex(0x140A40);
    Color rim = Color::hex(0xF5B324);
    Color title = Color::hex(0xFFF3B0);
    Color body = Color::hex(0xFFFFFF);
    Color buttonTop = Color::hex(0xFFD86A);
    Color buttonBottom = Color::hex(0xB86E00);
    Color buttonText = Color::hex(0x2A1400);
};

}  // namespace engine
