#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/connection.h"
#include "engine/input/events.h"
#include "engine/scenes/scene.h"
#include "engine/time/tweens.h"
#include "game/utilities/records.h"

namespace game::core {
struct Services;
}

namespace engine {
class App;
class DisplayObject;
class Group;
class Image;
class Rectangle;
class Display;
class Text;
}  // namespace engine

// The main menu (scene "scenes/menu"): a side panel that slides in from the right over the
// machine and follows the finger when dragged. It shows the player's avatar and name, entries
// that open the game's other screens, the privacy-policy link, the app version and the device
// id. This header also holds what the menu and the screens it opens (settings, pay table,
// payline chart, profile) reach of the game.
namespace game::scenes {

using Json = nlohmann::ordered_json;

inline constexpr const char* kMenuScene = "scenes/menu";
inline constexpr const char* kSettingsScene = "scenes/settings";
inline constexpr const char* kPayInfoScene = "scenes/payinfo";
inline constexpr const char* kPaylinesScene = "scenes/paylines";
inline constexpr const char* kProfileScene = "scenes/myprofile";

// What the menu screens reach of the game. GameScreensLink is the game's own; a test derives
// from it to put one part of its own in.
class ScreensLink {
  public:
    virtual ~ScreensLink() = default;
    // The player record, and its save to gamestore.json.
    virtual records::PlayerRecord& store() = 0;
    virtual void saveStore() = 0;
    // The machine's machinedata.json as start-up decoded it; null when it had none.
    virtual const Json* machineData() = 0;
    // The machine's spin lock: the menu does not open while the reels spin.
    virtual bool reelsSpinning() = 0;
    // Opens another overlay (modally, with a fade when asked); false when it does not exist.
    virtual bool show(const std::string& scene, bool fade, engine::SceneParams params) = 0;
    virtual void toast(const std::string& text, double durationMs) = 0;
    // The sound manager's mute and unmute.
    virtual void mute() = 0;
    virtual void unmute() = 0;
    // Submits the scores with notices and opens the leaderboards once done; false when the
    // game has no server client, and the menu then says so.
    virtual bool openLeaderboards() = 0;
    // Opens a web page in the browser.
    virtual bool openUrl(const std::string& url) = 0;
    // The app event bus (banner ads, "debugger", "countlyListener").
    virtual void dispatch(const std::string& event, const std::string& intent,
                          const Json& params) = 0;
    // Redraws the top bar's avatar and name.
    virtual void updateThumbnail() = 0;
    // Debug mode: read, and switched on by the debug user name.
    virtual bool isDebug() = 0;
    virtual void enableDebug() = 0;

    engine::App* app = nullptr;
    std::string levelPath = "ostrel";
    std::string deviceId;
    std::string appVersion;  // "1.4(27)": the version and the build code
    std::string privacyPolicyUrl;
    std::string debugUserName;
};

// The link to the game's globals and services: the records, the sounds, the toasts, the server
// client, the scene manager and the browser.
class GameScreensLink : public ScreensLink {
  public:
    explicit GameScreensLink(engine::App& app);
    records::PlayerRecord& store() override;
    void saveStore() override;
    const Json* machineData() override;
    bool reelsSpinning() override;
    bool show(const std::string& scene, bool fade, engine::SceneParams params) override;
    void toast(const std::string& text, double durationMs) override;
    void mute() override;
    void unmute() override;
    bool openLeaderboards() override;
    bool openUrl(const std::string& url) override;
    void dispatch(const std::string& event, const std::string& intent, const Json& params) override;
    void updateThumbnail() override {}
    bool isDebug() override;
    void enableDebug() override;
};

// Registers the menu, settings, pay table, payline chart and profile screens; they share link
// (the game's when none is given).
void installMenuScreens(engine::App& app, std::shared_ptr<ScreensLink> link = nullptr);

// The menu screens as a feature of the machine: the spin lock, the overlays and the thumbnail
// come from the machine's services.
void installMenu(engine::App& app, core::Services& services);

// Shows the menu unless the reels spin; false when it was refused.
bool showMenu(ScreensLink& link);

// The menu's panel: where it stands and how a drag moves it.
namespace menu_panel {
inline constexpr float kWidth = 432;               // 60 % of 720
inline constexpr float kOpenX = 720 - kWidth + 4;  // 292
inline constexpr float kRowHeight = 100;
inline constexpr float kTopBarHeight = 130;

enum class Direction { open, close };

// The drag of the panel: where the panel stands after a move of the finger, and whether the
// release closes the menu. The panel never passes the open position, however fast the drag.
struct Drag {
    float lastX = 0;
    Direction direction = Direction::close;

    void begin(float fingerX) { lastX = fingerX; }
    float move(float panelX, float fingerX);
    bool releaseCloses(float panelX) const;
};
}  // namespace menu_panel

class MenuScene : public engine::Scene {
  public:
    explicit MenuScene(ScreensLink& link) : link_(link) {}
    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;

    // The entries' labels in order, as built (for tests).
    const std::vector<std::string>& entryLabels() const { return labels_; }
    engine::Group* panel() const { return panel_.get(); }
    // Closing with the slide-out; an entry that opens another screen hides the menu at once.
    void close();
    void activate(const std::string& label);

  private:
    void buildTopBar();
    void buildEntries();
    void buildFooter();
    bool onDrag(const engine::TouchEvent& event);
    void hideNow();

    ScreensLink& link_;
    std::shared_ptr<engine::Group> panel_;
    std::vector<std::string> labels_;
    menu_panel::Drag drag_;
    bool dragging_ = false;
    bool closing_ = false;
    std::shared_ptr<engine::DisplayObject> dragSurface_;
};

}  // namespace game::scenes
