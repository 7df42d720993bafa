#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scenes/scene.h"
#include "game/core/definition.h"
#include "game/core/feature_overlays.h"

namespace game::core {
class PowerUps;
}

namespace engine {
class Container;
class Group;
class Text;
}  // namespace engine

// The power-ups shop (scene "scenes/powerups"): the boosts that are not running, each started
// by watching a rewarded video, in a scrolling list.
namespace game::scenes::powerups {

// The shop lists these two boosts only, and only while they are not running.
bool offered(const std::string& name, bool minigameOddsRunning, bool doubleDiamondsRunning);

// An entry's icon path with every "MACHINE_PATH" replaced by the machine's folder.
std::string iconPath(const std::string& image, const std::string& levelPath);

// The notice once a boost has been granted, and the one when no video is ready to play.
std::string boostStartedNotice(const std::string& title);
inline constexpr const char* kNoVideoNotice =
    "No video is ready right now. Please try again in a minute.";

// What the shop shows and the boosts it asks whether they run and grants (`runPowerupItem`,
// when a video ends after the shop has gone; dropped once the boosts have gone).
struct PowerupsLink {
    std::vector<core::PowerUp> entries;
    std::string levelPath;
    core::PowerUps& boosts;
};

class PowerupsScene final : public engine::Scene {
  public:
    static constexpr const char* kName = core::kPowerupsOverlay;
    explicit PowerupsScene(PowerupsLink link) : link_(std::move(link)) {}

    void create(const engine::SceneParams& params) override;

    // The rows shown, in list order, with the entry (0-based) each one offers.
    struct Row {
        std::shared_ptr<engine::Group> group;
        size_t entry = 0;
    };
    const std::vector<Row>& rows() const { return rows_; }
    const std::shared_ptr<engine::Group>& closeButton() const { return close_; }
    const std::shared_ptr<engine::Text>& unavailableText() const { return unavailable_; }
    const std::shared_ptr<engine::Group>& listContent() const { return content_; }

  private:
    void tapped(size_t entry);
    void close();

    PowerupsLink link_;
    std::vector<Row> rows_;
    std::shared_ptr<engine::Group> close_;
    std::shared_ptr<engine::Text> unavailable_;
    std::shared_ptr<engine::Container> list_;
    std::shared_ptr<engine::Group> content_;
    float scrollRange_ = 0;
    float dragStartY_ = 0, contentStartY_ = 0;
    bool dragged_ = false;
    bool closing_ = false;
};

}  // namespace game::scenes::powerups
