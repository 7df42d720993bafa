#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/definition.h"
#include "game/scenes/menu.h"

namespace engine {
class ScrollView;
}

// The pay table (scene "scenes/payinfo"): what every reel icon pays at the current bet, the
// special icons with their rules, and the machine's measured return. Built from the machine's
// files, read anew at every showing, so a designer's change shows without code.
namespace game::scenes {

namespace payinfo {

// The machine files both pay screens read, each absent when missing or unreadable.
struct PayData {
    std::optional<core::WinningCombos> combos;
    std::optional<core::ReelData> reels;
    std::optional<core::MachineData> machine;
    // The odds tool's report made when the resources were built; null when there is none.
    Json oddsReport;
};
PayData loadPayData(engine::App& app, const std::string& levelPath, const Json* machineData);

// One line per paying run length of an icon, longest run first: "x5 -  " and the payout at
// the bet. Entries that are not numbers above 0 are left out.
std::vector<std::string> payoutLines(const std::vector<core::PayEntry>& runs, double bet);

// A special icon's rule with its two placeholders filled in.
std::string ruleText(std::string text, int scatterIconsNeeded, double freeSpinsFromScatters);

// The measured return, as the pay table shows it; empty without a usable report. With the
// player's bet and level it also says the return at that stake where it differs: minigame
// prizes grow with the level, not with the bet, so low bets return more.
std::string returnLine(const Json& oddsReport, double bet = 0, double level = 0);
// The return at a bet and level from the report's parts; none when the report lacks them.
std::optional<double> returnAt(const Json& oddsReport, double bet, double level);

}  // namespace payinfo

class PayInfoScene : public engine::Scene {
  public:
    explicit PayInfoScene(ScreensLink& link) : link_(link) {}
    void create(const engine::SceneParams& params) override;
    void hide(engine::ScenePhase phase) override;

    // Whether the table was built (false: a file was missing; only the background shows).
    bool built() const { return built_; }
    engine::ScrollView* list() const { return list_.get(); }
    // The payout texts as drawn, for tests: one entry per icon drawn.
    const std::vector<std::vector<std::string>>& shownPayouts() const { return shown_; }

  private:
    void build(const payinfo::PayData& data);
    void close();

    ScreensLink& link_;
    std::shared_ptr<engine::ScrollView> list_;
    std::vector<std::vector<std::string>> shown_;
    bool built_ = false;
};

}  // namespace game::scenes
