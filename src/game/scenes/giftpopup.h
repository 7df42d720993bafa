#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/core/random.h"
#include "engine/scenes/scene.h"
#include "game/core/feature_overlays.h"
#include "game/core/hand_ins.h"

namespace engine {
class DisplayObject;
}

// The gift popup (scene "scenes/giftpopup"): a closed gift box the player opens once to win
// credits, a free minigame or free spins; its closing hands the prize to the payout flow.
namespace game::scenes::giftpopup {

using Json = nlohmann::ordered_json;

struct GiftPrize {
    Json value;         // credits (a number), "minigame", or n followed by "fs"
    std::string text;   // the line shown
    std::string image;  // under images/gift-boxes/
};

// `getGiftPrize`: one kind in three. Credits are the bet times 3 to 7, at least 100; free spins
// are 5, 10, 15 or 20.
GiftPrize getGiftPrize(double bet, engine::Random& random);

// The number of free spins of a value such as "15fs"; nothing for any other value.
std::optional<int> freeSpinsOf(const Json& value);

class GiftPopupScene final : public engine::Scene {
  public:
    static constexpr const char* kName = core::kGiftPopupOverlay;
    // The prize goes to round once the popup has gone: the gift is given, a minigame or free
    // spins owed, and the credits (or nothing) handed in.
    explicit GiftPopupScene(core::RoundHandIns& round) : round_(round) {}

    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;

    const std::shared_ptr<engine::DisplayObject>& closedGift() const { return closed_; }
    const std::shared_ptr<engine::DisplayObject>& openedGift() const { return opened_; }
    const std::optional<GiftPrize>& prize() const { return prize_; }

  private:
    void open();
    void close();

    core::RoundHandIns& round_;
    std::shared_ptr<engine::DisplayObject> closed_;
    std::shared_ptr<engine::DisplayObject> opened_;
    std::optional<GiftPrize> prize_;
    bool closing_ = false;
    bool paid_ = false;
    bool listening_ = false;
};

}  // namespace game::scenes::giftpopup
