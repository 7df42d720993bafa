#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/core/hand_ins.h"

// Operations the machine or other features call that belong to a feature which a build may
// leave out. Each is an interface whose own methods do nothing, so a build without the feature
// plays on; a feature module replaces the do-nothing object when it installs.
namespace game::core {

using FeatureJson = nlohmann::ordered_json;

// Timed boosts and immediate gifts: the power-up items and their countdown badges.
class PowerUps : public BoostHandIn {
  public:
    // Grants an item ("doubleDiamonds", "doubleCredits", "minigameOdds", "credits",
    // "freeSpins", "miniGame"); value is a number of seconds, credits or spins, or its text.
    void runPowerupItem(const std::string& itemName, const FeatureJson& value) override;
    // Shows the badge of one boost, or of every running boost when timerType is empty.
    virtual void createPowerupTimers(const std::optional<std::string>& timerType);
    // Whether the boost of that name ("doubleDiamonds", "doubleCredits", "minigameOdds") runs now.
    virtual bool isRunning(const std::string& boost) const;

    // Ends with this object: a grant that arrives later (a video that ends after the machine
    // has gone) holds this and is dropped.
    std::weak_ptr<const void> lifetime() const { return alive_; }

  private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The timed gift, its local notification and the rate-us prompt.
class Gifts {
  public:
    virtual ~Gifts() = default;
    // Shows the gift popup if one is due; true if it did (the popup then pays through the
    // payout flow and the round ends there).
    virtual bool checkGiftPopup();
    virtual void setupNotification(double seconds);
    // A tapped local notification; event may be null (a launch from one).
    virtual void onNotification(const FeatureJson& event);
    // The machine's first show, when a tapped notification launched the app (the
    // `notification` of the launch arguments).
    virtual void onLaunchNotification(const FeatureJson& notification);
    // After the splash, when no gift popup was shown.
    virtual void showRateUsPrompt();
    // A notification was tapped this run (`didTapNotification`): no rate-us prompt.
    virtual bool didTapNotification() const { return false; }
};

// The game server's answers the machine asks for.
class OnlineClient {
  public:
    virtual ~OnlineClient() = default;
    // The player's rank, asked every 21 spins without free spins left.
    virtual void requestRank();
};

// Auto-spin (see auto_spin.h); without it nothing spins by itself.
class AutoSpins {
  public:
    virtual ~AutoSpins() = default;
    virtual bool running() const { return false; }
};

// The replaceable features, each never null.
class Features {
  public:
    Features();
    ~Features();

    PowerUps& powerUps() { return *powerUps_; }
    Gifts& gifts() { return *gifts_; }
    OnlineClient& online() { return *online_; }
    AutoSpins& autoSpins() { return *autoSpins_; }

    // A feature puts its object in place of the do-nothing one; null keeps what is there.
    void provide(std::unique_ptr<PowerUps> powerUps);
    void provide(std::unique_ptr<Gifts> gifts);
    void provide(std::unique_ptr<OnlineClient> online);
    void provide(std::unique_ptr<AutoSpins> autoSpins);

  private:
    std::unique_ptr<PowerUps> powerUps_;
    std::unique_ptr<Gifts> gifts_;
    std::unique_ptr<OnlineClient> online_;
    std::unique_ptr<AutoSpins> autoSpins_;
};

}  // namespace game::core
