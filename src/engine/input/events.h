#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class DisplayObject;

enum class TouchPhase { began, moved, ended, cancelled };

// A touch in content units. Mouse button 1 is touch 0 on the desktop.
struct TouchEvent {
    TouchPhase phase = TouchPhase::began;
    float x = 0, y = 0;            // where the finger is now
    float xStart = 0, yStart = 0;  // where it went down
    int id = 0;
    double timeMs = 0;
    DisplayObject* target = nullptr;  // the object being asked (null for runtime listeners)
};

// The release of a touch on an object.
struct TapEvent {
    float x = 0, y = 0;
    int id = 0;
    double timeMs = 0;
    DisplayObject* target = nullptr;
};

enum class KeyPhase { down, up };

// keyName is SDL's key name in lower case ("a", "space", "f1", "left"), and "back" for the back
// key (Escape, Backspace, the Android back button).
struct KeyEvent {
    std::string keyName{};
    KeyPhase phase = KeyPhase::down;
    bool isBack = false;
    bool shift = false, ctrl = false, alt = false;
};

// Text typed while text entry is on: one or more characters in UTF-8.
struct TextEvent {
    std::string text{};
};

enum class SystemEventType { start, suspend, resume, exit, open };

struct SystemEvent {
    SystemEventType type = SystemEventType::start;
    nlohmann::json data{};  // "open": how the app was opened (a URL, a notification)
};

const char* systemEventName(SystemEventType type);  // "applicationStart", ...

}  // namespace engine
