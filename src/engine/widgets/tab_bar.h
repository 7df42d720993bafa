#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/group.h"
#include "engine/display/paint.h"

namespace engine {

class App;
class RoundedRectangle;
class Text;

// A row of equal tabs with labels; one is selected at a time. A tap on another tab selects it
// and calls onSelect with its index (0-based); select() changes it without calling anyone.
class TabBar : public Group {
  public:
    struct Options {
        float x = 0, y = 0;  // centre of the bar
        float width = 600, height = 70;
        std::vector<std::string> labels{};
        size_t selected = 0;
        std::string font{};
        float fontSize = 26;
        Paint selectedFill = LinearGradient{Color::hex(0xFFF3B0), Color::hex(0xF5B324), 90};
        Paint idleFill = LinearGradient{Color::hex(0x3B1A8F), Color::hex(0x1E0F5C), 90};
        Color selectedText = Color::hex(0x4A2500);
        Color idleText = Color::hex(0xC9B8FF);
        std::function<void(size_t index)> onSelect{};
    };

    static std::shared_ptr<TabBar> create(App& app, Group* parent, Options options);

    size_t selected() const { return selected_; }
    size_t count() const { return tabs_.size(); }
    void select(size_t index);
    // A tap on tab index: selects it and tells onSelect when it changed.
    void tapTab(size_t index);
    // The tab's face, for tests and layouts.
    std::shared_ptr<RoundedRectangle> tab(size_t index) const;

    explicit TabBar(Options options) : options_(std::move(options)) {}

  private:
    struct Tab {
        std::shared_ptr<RoundedRectangle> face;
        std::shared_ptr<Text> label;
    };
    void build(App& app);
    void refresh();

    Options options_;
    std::vector<Tab> tabs_;
    size_t selected_ = 0;
};

}  // namespace engine
