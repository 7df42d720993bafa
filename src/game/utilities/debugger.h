#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scenes/scene.h"
#include "engine/time/timers.h"

namespace engine {
class App;
class Text;
class Image;
class TabBar;
}  // namespace engine

namespace game::core {
struct DeveloperFlags;
struct MachineDefinition;
struct Services;
}  // namespace game::core

namespace game::records {
struct PlayerRecord;
}

// The developer panel (`utilities/debugger`, debug mode only): the player record, the pay
// table and weights, the switches that shape the next spin, the ad placements and the
// on-screen log, one tab each.
namespace game::debugger {

inline constexpr const char* kName = "utilities/debugger";

// The developer switches. The four spin switches shape the next result grid and are cleared
// by it; the gift flag opens the gift popup at the end of the next spin; level-up fills the
// diamond bar so that the next diamond payout raises the level, and the next spin clears it.
enum class DevSwitch { minigame, fiveRow, giftPopup, freeSpins, megaWin, levelUp };

struct SwitchRow {
    DevSwitch which;
    const char* label;
};
const std::vector<SwitchRow>& switchRows();

bool isArmed(DevSwitch which, const core::DeveloperFlags& flags);
// Flips the switch and returns its new state.
bool toggle(DevSwitch which, core::DeveloperFlags& flags, records::PlayerRecord& store);
inline constexpr double kLevelUpDiamonds = 1000000;

// One line of the "Storetable" tab.
struct RecordLine {
    std::string text;
    bool green = false;  // a true value
};
std::vector<RecordLine> recordLines(const nlohmann::ordered_json& record);

// One line of the "Debug Info" tab; icon > 0 for the lines of one reel icon.
struct InfoLine {
    std::string text;
    int icon = 0;
    bool red = false;
};
std::vector<InfoLine> infoLines(const core::MachineDefinition& definition);

// Replaces the player record by a fresh one with every default and writes it to
// gamestore.json whole (atomically); false when the file could not be written.
bool wipePlayerRecord();

// What the panel reaches outside itself.
class DebuggerLink {
  public:
    virtual ~DebuggerLink() = default;
    // The machine's developer switches.
    virtual core::DeveloperFlags& flags() = 0;
    virtual void updateEverything() = 0;
    // Schedules the gift's local notification that many seconds ahead.
    virtual void setupNotification(double seconds) = 0;
    virtual void toast(const std::string& text, double durationMs) = 0;
    virtual void quit() = 0;
};

class DebuggerScene : public engine::Scene {
  public:
    explicit DebuggerScene(DebuggerLink& link) : link_(link) {}
    void create(const engine::SceneParams& params) override;

    // The tab shown (0 .. 4), or -1 before any.
    int shownTab() const { return shown_; }
    engine::TabBar* tabs() const { return tabs_.get(); }
    bool built() const { return !groups_.empty(); }
    engine::Group* group(size_t tab) const {
        return tab < groups_.size() ? groups_[tab].get() : nullptr;
    }
    // The status text of a switch row ("Enabled" / "Disabled").
    engine::Text* status(size_t row) const {
        return row < statuses_.size() ? statuses_[row].get() : nullptr;
    }
    void tapSwitch(size_t row);
    // "Facebook Sign-in": the panel gives its place to the sign-in overlay.
    void openSignIn();
    void confirmWipe();
    void close();

  private:
    void select(size_t tab);
    void buildStoreTab(engine::Group& group);
    void buildSpecialsTab(engine::Group& group);
    void buildInfoTab(engine::Group& group, const core::MachineDefinition& definition);
    void buildAdsTab(engine::Group& group);
    std::shared_ptr<engine::Group> button(engine::Group& parent, const std::string& label, float x,
                                          float y, float w, float h, std::function<void()> onTap);
    void paintStatus(size_t row);
    void showIcon(int icon);

    DebuggerLink& link_;
    std::string levelPath_;
    std::shared_ptr<engine::TabBar> tabs_;
    std::vector<std::shared_ptr<engine::Group>> groups_;
    std::vector<std::shared_ptr<engine::Text>> statuses_;
    std::shared_ptr<engine::Text> notificationLabel_;
    std::shared_ptr<engine::Image> iconPicture_;
    engine::TimerHandle countdown_;
    int shown_ = -1;
    bool closing_ = false;
};

// Registers the panel with the machine's overlays and clears the level-up switch at every spin.
void install(engine::App& app, core::Services& services);

}  // namespace game::debugger
