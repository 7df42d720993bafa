#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/scenes/menu.h"

namespace engine {
class ScrollView;
class Switch;
}  // namespace engine

// The settings screen (scene "scenes/settings"): one row per entry of `settings` of the
// machine data, each with an on/off switch that writes its record field at once and takes
// effect at once (sound mutes and unmutes on the spot).
namespace game::scenes {

namespace settings {

struct Row {
    std::string name;   // the setting's key
    std::string title;  // what the row says
    bool hasSwitch = false;
};

// The rows of `settings` of the machine data. An entry that is not an object is skipped;
// a title that is not text shows empty; only `boolean` true gives a switch.
std::vector<Row> readRows(const Json* machineData);

// The stored value of a row's setting ("sounds" is soundeffects; "turbo" starts off);
// nullopt for keys that store nothing.
std::optional<bool> storedValue(const records::PlayerRecord& store, const std::string& key);
// Writes it; false for keys that store nothing.
bool storeValue(records::PlayerRecord& store, const std::string& key, bool on);

// Whether a row's switch starts on: off only when its stored value is false.
bool startsOn(records::PlayerRecord& store, const std::string& key);

}  // namespace settings

class SettingsScene : public engine::Scene {
  public:
    explicit SettingsScene(ScreensLink& link) : link_(link) {}
    void create(const engine::SceneParams& params) override;

    // A switch press: stores the new state, saves the record, mutes or unmutes.
    void apply(const std::string& key, bool on);
    engine::Switch* switchFor(const std::string& key) const;
    engine::ScrollView* list() const { return list_.get(); }

  private:
    void close();

    ScreensLink& link_;
    std::shared_ptr<engine::ScrollView> list_;
    std::vector<std::shared_ptr<engine::Switch>> switches_;
};

}  // namespace game::scenes
