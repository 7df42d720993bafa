#pragma once

#include <memory>
#include <vector>

#include "engine/core/connection.h"
#include "game/minigames/minigame.h"
#include "game/minigames/vertical_wheel/strip.h"

namespace engine {
class Container;
class DisplayObject;
class Group;
class Text;
struct FrameEvent;
}  // namespace engine

// The wheel minigame (scene "minigames/vertical_wheel/vertical_wheel"): a strip of thirteen
// wedges scrolls down between two arrows, slows down and stops; the wedge at the pointer pays.
namespace game::minigames::vertical_wheel {

inline constexpr const char* kName = "vertical_wheel";

class VerticalWheelScene final : public MinigameScene {
  public:
    explicit VerticalWheelScene(const MinigameMachine& machine);

    // For tests and tools.
    const WheelStrip& strip() const { return *strip_; }
    bool isSpinning() const { return spinning_; }
    bool frameEventRunning() const { return frames_.connected(); }
    // The wedge pictures, in table order.
    const std::vector<std::shared_ptr<engine::DisplayObject>>& wedgePictures() const {
        return wedges_;
    }

  protected:
    void build() override;
    void began() override;
    void stopPlay() override;

  private:
    void onFrame(const engine::FrameEvent& event);
    void buildWedges();
    void maybeStart();
    void placeWedges();
    void showPrize();

    std::unique_ptr<WheelStrip> strip_;
    std::shared_ptr<engine::Container> window_;
    std::vector<std::shared_ptr<engine::DisplayObject>> wedges_;
    std::shared_ptr<engine::Group> prizeGroup_;
    std::shared_ptr<engine::Text> prizeTitle_;
    std::shared_ptr<engine::Text> prizeText_;
    engine::Connection frames_;
    double previousFrameMs_ = 0;
    bool timerDone_ = false;
    bool setUp_ = false;
    bool spinning_ = false;
};

}  // namespace game::minigames::vertical_wheel
