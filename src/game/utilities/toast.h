#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class App;
class Container;
class Group;
}  // namespace engine

namespace game {

enum class ToastDirection { down, left, right };

// "left" and "right" slide in from the side; anything else comes down from the top.
ToastDirection toastDirection(std::string_view direction);

// `toast`: short notices that slide in, stay for a while or until tapped, and slide out.
// They live on a layer above every scene and overlay; several may be up at once.
class Toasts {
  public:
    static constexpr double kSlideMs = 250;
    static constexpr float kTextWidth = 360;   // half the content width
    static constexpr float kFontSize = 25.6f;  // 2 % of the content height
    static constexpr float kPadWidth = 40, kPadHeight = 18;
    // Notices come out from under the machine's top bar (100 units tall) and rest just below
    // it, so they never cover the player's name plate, credits or level bar. The layer clips
    // at this line; a notice's position is in the layer, from this line down.
    static constexpr float kTopLine = 100;
    // Gaps between that line and a resting notice's top edge: "down" and "left" at the first,
    // "right" a little lower, so the two side notices do not sit exactly over each other.
    static constexpr float kGap = 4, kRightGap = 29;
    // A side notice stops this far from its screen edge, so its gold rim shows whole.
    static constexpr float kSideInset = 10;

    explicit Toasts(engine::App& app);
    ~Toasts();
    Toasts(const Toasts&) = delete;
    Toasts& operator=(const Toasts&) = delete;

    // `new` of toast. durationMs is how long the notice stays once it has slid in; 0 keeps it
    // until tapped. A rank popup opens the all-time leaderboards when tapped. Returns the
    // notice (a group positioned by its centre in the layer, see kTopLine), or null when its
    // text could not be made.
    std::shared_ptr<engine::Group> show(const std::string& text, double durationMs = 0,
                                        std::string_view direction = "down",
                                        bool isRankPopup = false);

    // How many notices were made.
    int made() const { return made_; }

    // Opens the all-time leaderboards; the game-server client sets it. Until then a tapped
    // rank popup only goes away.
    std::function<void()> openLeaderboards;

  private:
    void slideOut(const std::shared_ptr<engine::Group>& notice, ToastDirection direction);
    void tapped(const std::shared_ptr<engine::Group>& notice, bool isRankPopup);
    engine::Group& layer();

    engine::App& app_;
    std::shared_ptr<engine::Container> layer_;
    int made_ = 0;
};

}  // namespace game
