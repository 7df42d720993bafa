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

// What the menu screens reach of the game. installMenuScreens() fills the empty members from
// the app's shared services; tests put their own in.
struct ScreensLink {
    engine::App* app = nullptr;
    // The player record, and its save to gamestore.json.
    std::function<records::PlayerRecord&()> store;
    std::function<void()> saveStore;
    // The machine's machinedata.json as start-up decoded it; null when it had none.
    std::function<const Json*()> machineData;
    // The machine's spin lock: the menu does not open while the reels spin.
    std::function<bool()> reelsSpinning;
    // Opens another overlay (modally, with a fade when asked); false when it does not exist.
    std::function<bool(const std::string& scene, bool fade, engine::SceneParams params)> show;
    std::function<void(const std::string& text, double durationMs)> toast;
    // The sound manager's mute and unmute.
    std::function<void()> mute;
    std::function<void()> unmute;
    // Submits the scores with notices and opens the leaderboards once done; false when the
    // game has no server client, and the menu then says so.
    std::function<bool()> openLeaderboards;
    // Opens a web page in the browser.
    std::function<bool(const std::string& url)> openUrl;
    // The app event bus (banner ads, "debugger", "countlyListener").
    std::function<void(const std::string& event, const std::string& intent, const Json& params)>
        dispatch;
    // Redraws the top bar's avatar and name.
    std::function<void()> updateThumbnail;
    // Debug mode: read, and switched on by the debug user name.
    std::function<bool()> isDebug;
    std::function<void()> enableDebug;

    std::string levelPath = "ostrel";
    std::string deviceId;
    std::string appVersion;  // "1.4(27)": the version and the build code
    std::string privacyPolicyUrl;
    std::string debugUserName;
};

// Fills the empty members of link from the app's services and globals.
ScreensLink completeLink(engine::App& app, ScreensLink link = {});

// Registers the menu, settings, pay table, payline chart and profile screens.
void installMenuScreens(engine::App& app, ScreensLink link = {});

// The menu screens as a feature of the machine: the spin lock, the overlays and the thumbnail
// come from the machine's services.
void installMenu(engine::App& app, core::Services& services);

// Shows the menu unless the reels spin; false when it was refused.
bool showMenu(const ScreensLink& link);

// Parts the screens share.
namespace parts {
// A registration that takes both phases of the back key while the screen is up and runs
// onRelease at its release.
engine::Connection backKey(engine::App& app, std::function<void()> onRelease);
// The round red "X" close button, centred at (x, y); acts when the finger is lifted on it.
std::shared_ptr<engine::DisplayObject> closeButton(engine::App& app, engine::Group* parent, float x,
                                                   float y, std::function<void()> onTap);
// A font of the `fonts` global by its 1-based number ("" when there is none).
std::string font(size_t oneBased);
// A screen's title: embossed gold lettering in font 2, centred at (x, y).
std::shared_ptr<engine::Text> heading(engine::Display& display, engine::Group* parent,
                                      const std::string& text, float x, float y, float fontSize);
}  // namespace parts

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
    explicit MenuScene(ScreensLink link) : link_(std::move(link)) {}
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

    ScreensLink link_;
    std::shared_ptr<engine::Group> panel_;
    std::vector<std::string> labels_;
    menu_panel::Drag drag_;
    bool dragging_ = false;
    bool closing_ = false;
    std::shared_ptr<engine::DisplayObject> dragSurface_;
};

}  // namespace game::scenes
