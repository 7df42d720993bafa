#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/connection.h"
#include "game/core/machine/reel_icons.h"
#include "game/core/operations.h"

namespace engine {
class Container;
class Group;
class Image;
}  // namespace engine

// The reel window and the motion of its columns: a clipping container with one column of
// slots per reel (slot 1 hidden above the window, slots 2 .. rows + 1 the visible rows), the
// frame handler that scrolls them, taking in fillers and result icons from above, and the
// snap and bounce of a column that comes to rest.
namespace game::core {

class Reels final : public StopRequests {
  public:
    Reels(ReelContext context, ColumnStops& stops);
    ~Reels() override;
    Reels(const Reels&) = delete;
    Reels& operator=(const Reels&) = delete;

    // Builds the window into parent: per column the optional layout rectangle and filler
    // pictures in every slot, all sharp. Sizes the per-column tables of the scene state.
    void build(engine::Group& parent);
    bool built() const { return window_ != nullptr; }

    // The clipping container (its top-left corner is the window's).
    const std::shared_ptr<engine::Container>& window() const { return window_; }
    int columns() const { return static_cast<int>(pictures_.size()); }
    int rows() const { return rows_; }
    double cellHeight() const { return cellHeight_; }
    // The picture in a slot (column and slot from 1); null outside the window. The icon it
    // shows is entry slot of `reelImages` of `tables`, entry column.
    std::shared_ptr<engine::Image> pictureAt(int column, int slot) const;

    // `moveReels`: installs the frame handler with speed in pixels per 1/60 s (times 1.5 while
    // free spins are played). Replaces a handler already installed.
    void moveReels(double speed);
    void removeFrameHandler();
    bool moving() const { return frameHandler_.connected(); }
    // One frame of motion with the frame-time ratio (what the handler runs).
    void advance(double ratio);

    // `newReelIcon` and `newPreSelectedReelIcon` of a column.
    void newReelIcon(int column);
    void newPreSelectedReelIcon(int column);

    // `stopReelRequest` of a column: 0 while it runs free, else the next result row it takes.
    void requestStop(int column) override;
    int columnCount() const override { return columns(); }
    int stopRequest(int column) const;
    // A spin starts: every column runs free and spins.
    void startSpinning();

    // Blurs every picture (a spin starts with special effects on).
    void blurAll();

    // The glow over a column that is still spinning while the drumroll runs (null before the
    // window is built).
    std::shared_ptr<engine::Image> glowAt(int column) const;

  private:
    using Pictures = std::vector<std::shared_ptr<engine::Image>>;

    // Removes the bottom slot's picture and moves the others one slot down.
    void shiftDown(int column);
    // Puts a picture in slot 1, its bottom edge on the top edge of slot 2's picture.
    void placeOnTop(int column, ReelPicture picture);
    void stopColumn(int column);
    void coverUnderTallIcons(int column);
    void snapAndBounce(int column);
    std::vector<ResultIcon>& icons(int column);
    void updateGlows(double elapsedMs);
    bool drumrollRunning();

    ReelContext context_;
    ColumnStops& stops_;
    std::shared_ptr<engine::Container> window_;
    std::shared_ptr<engine::Group> strip_;  // the pictures; the badges group goes above
    std::vector<Pictures> pictures_;        // per column, by slot; the icons are in `reelImages`
    std::vector<int> stopRequests_;         // per column
    int rows_ = 0;
    double cellHeight_ = 0;
    double windowHeight_ = 0;
    double speed_ = 0;
    engine::Connection frameHandler_;
    // Per column, above the pictures: the drumroll's glow, its pulse clock, and whether the
    // drumroll has sounded in this spin (it pauses while a column lands and sounds again).
    std::vector<std::shared_ptr<engine::Image>> glows_;
    std::vector<float> glowRise_;  // 0 .. 1 while a glow comes up
    double glowClockMs_ = 0;
    bool drumrollSounded_ = false;
};

}  // namespace game::core
