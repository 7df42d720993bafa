#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/group.h"

namespace engine {

class App;
class Image;
class SpriteSheet;

// An on/off switch drawn from a two-frame sheet (frame 1 on, frame 2 off). A tap flips it and
// calls onPress with the new state; setOn() changes it without calling anyone. Without a sheet
// (or with a frame missing) it draws a track and knob of its own.
class Switch : public Group {
  public:
    struct Options {
        std::string id{};
        bool initialOn = true;
        std::shared_ptr<SpriteSheet> sheet{};  // two frames: on, off
        float width = 121, height = 64;        // used by the drawn form
        std::function<void(Switch&, bool on)> onPress{};
    };

    static std::shared_ptr<Switch> create(App& app, Group* parent, Options options);

    const std::string& id() const { return options_.id; }
    bool isOn() const { return on_; }
    void setOn(bool on);
    // What a tap does: flips the state, then tells onPress.
    void press();

    explicit Switch(Options options) : options_(std::move(options)), on_(options_.initialOn) {}

  private:
    void build(App& app);
    void refresh();

    Options options_;
    bool on_;
    std::shared_ptr<DisplayObject> onFace_, offFace_;
};

}  // namespace engine
