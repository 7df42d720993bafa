#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/connection.h"
#include "engine/input/events.h"

namespace engine {

class Group;
class DisplayObject;

// Dispatches touches, keys and system events. The window (or a test) feeds it; game code
// registers handlers on display objects and listeners here.
//
// Touches go to the topmost object under the finger first, then to the ones below it, a group
// after the children it holds; the first handler that returns true consumes the touch. A modal
// group swallows whatever reaches it. A touch that no object takes goes to the runtime touch
// listeners. Taps follow the same path on release. A touch with focus goes only to the focus
// object (and gives no taps).
class Input {
  public:
    explicit Input(Group& stage) : stage_(stage) {}

    using TouchListener = std::function<bool(const TouchEvent&)>;
    using KeyListener = std::function<bool(const KeyEvent&)>;
    using SystemListener = std::function<void(const SystemEvent&)>;
    using TextListener = std::function<void(const TextEvent&)>;

    Connection addTouchListener(TouchListener listener);
    // Key listeners are asked newest first; the first that returns true handles the key.
    Connection addKeyListener(KeyListener listener);
    Connection addSystemListener(SystemListener listener);
    // Text entry (a focused text field): the newest listener receives typed text. While one
    // is registered the platform sends Backspace as the editing key "backspace", not as the
    // back key, and repeats held keys.
    Connection addTextListener(TextListener listener);
    bool textEntryActive() const { return textListeners_.size() > 0; }

    // Sends every later event of the touch to object only (null clears the focus).
    void setFocus(const std::shared_ptr<DisplayObject>& object, int touchId = 0);
    std::shared_ptr<DisplayObject> focus(int touchId = 0) const;

    // Feeding. touch() returns whether anything took the touch; key() whether it was handled.
    bool touch(TouchPhase phase, float x, float y, int id = 0, double timeMs = 0);
    bool key(const KeyEvent& event);
    void system(const SystemEvent& event);
    void text(const TextEvent& event);

    // The objects under a content point, topmost first (groups after their children).
    std::vector<std::shared_ptr<DisplayObject>> hitTest(float x, float y) const;

    bool touchActive(int id = 0) const { return touches_.count(id) > 0; }
    // Touches, keys and typed text taken so far: the loop tells a player's presence by it.
    uint64_t inputsTaken() const { return inputsTaken_; }
    // Ends every touch in progress with the cancelled phase (the window lost the pointer).
    void cancelTouches(double timeMs = 0);

  private:
    uint64_t inputsTaken_ = 0;
    struct ActiveTouch {
        float xStart = 0, yStart = 0;
        float x = 0, y = 0;
        std::weak_ptr<DisplayObject> focus;
        bool hasFocus = false;
    };
    bool dispatchTouch(const TouchEvent& event, bool withTap);

    Group& stage_;
    std::map<int, ActiveTouch> touches_;
    ListenerList<TouchListener> touchListeners_;
    ListenerList<KeyListener> keyListeners_;
    ListenerList<SystemListener> systemListeners_;
    ListenerList<TextListener> textListeners_;
};

}  // namespace engine
