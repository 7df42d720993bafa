#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scenes/scene.h"

namespace engine {
class App;
class DisplayObject;
class Group;
class Text;
class SpriteSheet;
}  // namespace engine

// The overlay `scenes/leaderboard`: one timeframe of the game server's leaderboard, with tabs
// for the others. It never fetches by itself: `showLeaderboards` of the game-server client
// opens it and delivers the data as "leaderboardListener" / "updateResults".
namespace game::scenes {

inline constexpr const char* kLeaderboardScene = "scenes/leaderboard";

// The tab titles: `leaderboardButtons` of the machine data.
std::vector<std::string> leaderboardTitles();

void registerLeaderboardScene(engine::App& app);
// A fresh overlay, for a registration of the game-server client's.
std::unique_ptr<engine::Scene> makeLeaderboardScene();

// Layout, in content units.
struct LeaderboardLayout {
    static constexpr float kPanelW = 720 * 0.85f, kPanelH = 1280 * 0.85f;
    static constexpr float kPanelX = (720 - kPanelW) / 2, kPanelY = (1280 - kPanelH) / 2;
    static constexpr float kBarH = 200;
    static constexpr float kTabH = 76;
    static constexpr float kRowH = kBarH / 2;
};

class LeaderboardScene : public engine::Scene {
  public:
    void create(const engine::SceneParams& params) override;
    void hide(engine::ScenePhase phase) override;

    // What the screen shows (tests read it).
    const std::string& category() const { return category_; }
    std::string rankText() const;
    bool rankShown() const;
    const std::vector<std::string>& errors() const { return errors_; }
    struct Row {
        int number = 0;
        std::string deviceID, name, score;
        bool own = false;
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::DisplayObject> avatar;
    };
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<std::shared_ptr<engine::Group>>& tabs() const { return tabs_; }
    std::shared_ptr<engine::DisplayObject> closeButton() const { return closeButton_; }
    std::shared_ptr<engine::DisplayObject> ownAvatar() const { return ownAvatar_; }
    std::shared_ptr<engine::Group> dialog() const { return dialog_; }
    float scrollOffset() const;
    void scrollTo(float offset);

    // Shows a result as the listener would.
    void showResult(const nlohmann::json& result);

  private:
    void buildTopBar();
    void buildTabs();
    void buildList();
    void close();
    void lookUpPlayer(const Row& row);
    void confirmDelete(const std::string& deviceID, const std::string& name,
                       const std::string& message);
    std::shared_ptr<engine::DisplayObject> avatarImage(engine::Group* parent,
                                                       const nlohmann::json& name, float x, float y,
                                                       float size);

    std::string category_;
    std::shared_ptr<engine::SpriteSheet> avatars_;
    std::shared_ptr<engine::Group> rankGroup_;
    std::shared_ptr<engine::Text> rankValue_;
    std::shared_ptr<engine::DisplayObject> closeButton_;
    std::shared_ptr<engine::DisplayObject> ownAvatar_;
    std::vector<std::shared_ptr<engine::Group>> tabs_;
    std::shared_ptr<engine::Group> listContent_;
    float listTop_ = 0, listHeight_ = 0;
    std::vector<Row> rows_;
    std::vector<std::string> errors_;
    std::shared_ptr<engine::Group> waiting_;  // the card shown until a result comes
    std::shared_ptr<engine::Group> dialog_;
    bool closing_ = false;
};

}  // namespace game::scenes
