#pragma once

#include <memory>
#include <vector>

#include "game/minigames/minigame.h"
#include "game/minigames/pharaoh_chest/chests.h"

namespace engine {
class Group;
class Random;
class Image;
class Text;
}  // namespace engine

// The treasure-chest minigame (scene "minigames/pharaoh_chest/pharaoh_chest"): nine closed
// chests; the player opens three, each worth level x 25 x (3 to 10), and wins their sum.
namespace game::minigames::pharaoh_chest {

inline constexpr const char* kName = "pharaoh_chest";
class PharaohChestScene final : public MinigameScene {
  public:
    explicit PharaohChestScene(const MinigameMachine& machine);

    struct Chest {
        float x = 0, y = 0;
        std::shared_ptr<engine::Image> picture;  // closed, then open
        std::shared_ptr<engine::Text> label;     // the value, once open
        bool chosen = false;
        bool open = false;
        double value = 0;
    };

    // For tests and tools.
    const std::vector<Chest>& chests() const { return chests_; }
    int chestsChosen() const { return chosen_; }
    int levelFactorL() const { return levelFactor_; }
    std::string amountText() const;

  protected:
    void build() override;
    void destroy() override;

  private:
    bool choose(size_t i);
    void shake(const Chest& chest);
    void open(size_t i);
    void end();
    int opened() const;
    void showResult();

    int levelFactor_ = 1;
    int chosen_ = 0;
    bool ended_ = false;
    bool musicLoaded_ = false;
    std::vector<Chest> chests_;
    std::shared_ptr<engine::Group> grid_;  // the chests, their values and sparkles
    std::shared_ptr<engine::Text> amount_;
    std::shared_ptr<engine::Text> instruction_;  // until the last pick has opened
};

}  // namespace game::minigames::pharaoh_chest
