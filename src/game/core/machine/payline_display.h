#pragma once

#include <memory>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/display/geometry.h"
#include "engine/time/timers.h"
#include "game/core/types.h"

namespace engine {
class Display;
class Group;
}  // namespace engine

namespace game::core::payout {
struct MachineLink;
}

// The payline display: one winning payline at a time, boxed over its run and joined by lines
// beyond it, the next one every 2000 ms. The layout is a plain function so it can be checked
// without a screen; drawBoxes puts it into the badges group.
namespace game::core::payline_display {

// The reel window as the display sees it, in the window's coordinates (top edge at 0).
struct Grid {
    int columns = 0;
    int rows = 0;
    float cellHeight = 0;                   // s
    float columnWidth = 0;                  // w, `reelWidth` of `data`
    std::vector<float> columnCentres;       // `reelXPosition` per column
    float lineEnd = engine::kContentWidth;  // where the line from the last column stops
};

struct Box {
    int column = 0;
    int position = 0;  // grid position of the boxed cell
    engine::RectF rect;
};

struct Segment {
    engine::Vec2 from, to;
};

struct Layout {
    std::vector<Box> boxes;
    std::vector<Segment> lines;
    bool valid = false;  // every position of the payline lies inside the grid
};

// The box and line layout of one payline record: positions are the payline's grid positions
// (one per column), reelsInARow the length of its run.
Layout layoutPayline(const Grid& grid, const std::vector<int>& positions, int reelsInARow);

// Which record is shown at a firing of the 2000 ms cycle: 1, 2, ... n, then 1 again.
inline int recordAt(int firing, int records) {
    return records > 0 ? (firing % records) + 1 : 0;
}

// The display as the machine runs it: `drawBoxes`.
class PaylineDisplay {
  public:
    explicit PaylineDisplay(std::shared_ptr<payout::MachineLink> link) : link_(std::move(link)) {}

    // Starts the display over the visible grid, replacing one that runs.
    void drawBoxes(const std::vector<ResultIcon>& tmpReelIcons,
                   const std::vector<WinningPayline>& paylines);
    // Ends it (the next spin's start).
    void stop();
    // The record on screen (1-based), 0 before the first draw.
    int current() const { return current_; }

  private:
    bool drawRecord(int k);
    std::shared_ptr<engine::Group> boxesLayer(engine::Display& display);
    void removeDrawing();
    Grid grid() const;
    // Keeps a picture's look before the display first changes it, so stop() can put it back.
    void remember(const std::shared_ptr<engine::DisplayObject>& picture);

    struct Look {
        std::weak_ptr<engine::DisplayObject> picture;
        float y, xScale, yScale, alpha;
    };
    std::vector<Look> looks_;

    std::shared_ptr<payout::MachineLink> link_;
    std::vector<ResultIcon> cells_;
    std::vector<WinningPayline> records_;  // the spin's winning paylines, shown in turn
    engine::TimerHandle cycle_;
    std::weak_ptr<engine::DisplayObject> drawing_;  // the lines, in the badges group
    std::weak_ptr<engine::DisplayObject> boxes_;    // the boxes, under the reel pictures
    int current_ = 0;
    bool shown_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // owner of the cycle timer
};

}  // namespace game::core::payline_display
