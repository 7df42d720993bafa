#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/scenes/scene.h"
#include "game/core/feature_overlays.h"
#include "game/core/hand_ins.h"

namespace engine {
class DisplayObject;
class Group;
}  // namespace engine

// The level-up overlay (scene "scenes/levelup"): the new level, a random credit award, one
// reward chosen by the level's last digit, and a minigame the player unlocks by watching a
// video. Its closing may ask for an interstitial and hands the credits to the payout flow.
namespace game::scenes::levelup {

using Json = nlohmann::ordered_json;

enum class RewardEffect { maxBetNotice, doubleDiamonds, freeSpins, gift };

struct Reward {
    std::string headline;
    std::string subline;
    std::string image;  // under images/level-up/
    RewardEffect effect = RewardEffect::doubleDiamonds;
};

// The level's last decimal digit, above 5 reduced by 5.
int rewardDigit(int level);

// The reward of a level. levelsNeededToNextBet of 0 or less means the ladder data is unusable:
// no maximum-bet notice is given (logged by the caller).
Reward levelUpReward(int level, int levelsNeededToNextBet, int ladderValues, bool diamondsEnabled);

// Below level 15 an interstitial follows levels 4, 7, 10, 13; from 15 on, every level-up.
bool interstitialAfter(int level);

// The player record at a level-up: saved, then uploaded silently
// (`submitUsersData(false, false)`, nothing without a game-server client).
class LevelUpRecord {
  public:
    virtual ~LevelUpRecord() = default;
    virtual void savePlayer() = 0;
    virtual void upload() = 0;
};

// The machine data that picks the reward.
struct LevelUpLadder {
    std::optional<int> levelsNeededToNextBet;  // absent: missing from the machine data
    int ladderValues = 0;
    bool diamondsEnabled = false;
};

// What the overlay reaches of the game: the round that takes the award and the gift and the
// minigame it owes; the boosts; the record.
struct LevelUpLink {
    core::RoundHandIns& round;
    core::BoostHandIn& boosts;
    LevelUpRecord& record;
    LevelUpLadder ladder;
};

class LevelUpScene final : public engine::Scene {
  public:
    static constexpr const char* kName = core::kLevelUpOverlay;
    explicit LevelUpScene(LevelUpLink link) : link_(std::move(link)) {}

    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;

    int level() const { return level_; }
    int credits() const { return credits_; }
    const Reward& reward() const { return reward_; }
    const std::shared_ptr<engine::Group>& collectButton() const { return collect_; }
    const std::shared_ptr<engine::DisplayObject>& minigameButton() const { return minigame_; }

  private:
    void collect();  // the collect button: waits for the clock's second to move on
    void close();    // the back key: at once
    void requestMinigameVideo();

    LevelUpLink link_;
    int level_ = 1;
    int64_t createdAt_ = 0;
    int credits_ = 0;
    Reward reward_;
    bool closing_ = false;
    bool paid_ = false;
    std::shared_ptr<engine::Group> collect_;
    std::shared_ptr<engine::DisplayObject> minigame_;
};

}  // namespace game::scenes::levelup
