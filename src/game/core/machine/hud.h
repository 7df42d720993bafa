#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/input/events.h"
#include "engine/time/timers.h"
#include "game/core/definition.h"
#include "game/core/machine/environment.h"
#include "game/core/operations.h"
#include "game/core/types.h"

namespace engine {
class App;
class DisplayObject;
class Group;
class Image;
class Rectangle;
class SpriteSheet;
class Text;
}  // namespace engine

// The HUD of the machine scene: the top bar with the avatar, the user name and the diamond bar,
// the buttons and text fields each machine lays out in buttons.json and textfields.json, the
// spin button's start and stop, and the bet ladder the bet buttons walk.
namespace game::core {

struct SceneState;

class Events;
class PushButton;

// What the HUD reaches of the machine. Every member is required.
struct HudLink {
    engine::App& app;
    Events& events;
    SceneState& state;
    const MachineDefinition& definition;
    MachineEnvironment& environment;
    SpinControl& spin;
    RoundPayout& payout;
    WinPresentation& presentation;
};

class Hud final : public HudControl {
  public:
    explicit Hud(const HudLink& link);
    ~Hud();
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // The top bar (top_bar.cpp).
    void setupTopBar();
    void updateThumbnail();

    // The diamond bar and levels (top_bar.cpp draws, diamonds.cpp counts).
    double getNextLevelDiamonds() const;
    void correctStartupDiamonds();
    void setupDiamondBar();
    void updateDiamondBar() override;
    void runDiamondPayout(double xLocation, double yLocation, double totalDiamonds) override;
    bool isDoubleDiamonds() const override;
    bool isDoubleCredits() const override;

    // Buttons (buttons.cpp).
    void setupButtons();
    bool buttonTap(const engine::TouchEvent& event);
    // A paid spin as a tap on the spin button at rest starts it; false while locked.
    bool spin();
    // Holding the spin button this long at rest emits SpinButtonHeld.
    static constexpr double kSpinHoldMs = 1000;
    // The "mute" / "unmute" intents: the matching sound button comes to the top of its layer.
    void onMute();
    void onUnmute();

    // Text fields (text_fields.cpp).
    void setupTextFields();
    void updateTextFields() override;

    // The bet (bet.cpp).
    void updateBetAmount(const std::string& direction);
    void maxBet();
    void removeDiamondOverlay();

    // Objects other parts of the machine look at.
    std::shared_ptr<PushButton> button(const std::string& id) const;
    std::shared_ptr<engine::Text> winTextField() const { return winTextField_; }
    Point winTextFieldLocation() const override { return winFieldLocation_; }
    std::shared_ptr<engine::Text> textField(const std::string& id) const;
    std::shared_ptr<engine::DisplayObject> moreDiamondsImage() const;
    const std::shared_ptr<engine::Group>& topBar() const { return topBar_; }

  private:
    // The diamond bar's pictures, in the top-bar layer.
    struct DiamondBarView {
        std::shared_ptr<engine::Rectangle> bar;
        std::shared_ptr<engine::Image> diamond;
        std::shared_ptr<engine::Text> level;
        std::vector<std::shared_ptr<engine::Text>> levelOutline;  // under the label
        std::shared_ptr<engine::Text> count;
    };

    engine::App& app() const { return link_.app; }
    SceneState& state() const { return link_.state; }
    // A round (or a payout outside one) holds the machine.
    bool locked() const { return link_.spin.areReelsSpinning(); }
    const MachineDefinition& definition() const { return link_.definition; }
    const MachineData& machine() const { return link_.definition.machineData; }

    // Spin button (buttons.cpp).
    void spinTapped(const engine::TouchEvent& event);
    void spinPressed(const engine::TouchEvent& event);
    void startPaidSpin(float tapX, float tapY);
    void toggleSound(const std::string& tappedId);
    void setupStopFace();

    // Keeps every button and text field clear of the strip the platform covers at the bottom
    // (a banner ad): what reaches into it moves up while it is covered (buttons.cpp).
    void keepClearOfInset();
    void placeClearOfInset(bool animate);

    void drawDiamondBar(double level, double collected, double threshold);
    void flyDiamond(float fromX, float fromY, bool last, double totalDiamonds);
    void playTap() const;
    void mute() const;
    void unmute() const;
    void toast(const std::string& text, double durationMs) const;
    void saveRecords() const;
    bool showOverlay(const std::string& scene, bool fade) const;
    std::string font(size_t oneBased) const;

    HudLink link_;

    // Top bar.
    std::shared_ptr<engine::Group> topBar_;  // the bar's own pictures, in the top-bar layer
    std::shared_ptr<engine::DisplayObject> thumbnail_;
    std::shared_ptr<engine::Text> userName_;
    std::shared_ptr<engine::DisplayObject> namePlate_;
    std::shared_ptr<engine::SpriteSheet> avatars_;
    DiamondBarView diamondBar_;

    // Buttons and text fields.
    std::shared_ptr<engine::SpriteSheet> buttonSheet_;
    std::map<std::string, std::shared_ptr<PushButton>> buttons_;
    std::shared_ptr<engine::Text> winTextField_;
    Point winFieldLocation_;
    struct RestingPlace {
        std::weak_ptr<engine::DisplayObject> object;
        float y = 0;
    };
    std::vector<RestingPlace> restingPlaces_;
    engine::Connection insetChanged_;

    // The more-diamonds picture shown while the bet changes.
    std::shared_ptr<engine::DisplayObject> moreDiamonds_;
    engine::TimerHandle moreDiamondsTimer_;

    // The spin button's hold: its timer, and whether this press already became a hold.
    engine::TimerHandle spinHold_;
    bool spinHeld_ = false;
    // The spin button's stop face follows the reels.
    engine::Connection spinStarted_;
    engine::Connection reelsStopped_;

    // The free-spin series' end shows what it paid (hud.cpp).
    void watchFreeSpinSeries();
    void prefetchOverlayPictures();
    void showSeriesLook(bool on);
    bool seriesRunning_ = false;
    int seriesPlayed_ = 0;  // free spins started in the series under way
    std::weak_ptr<engine::Group> seriesPlate_;
    std::string winLabelText_;  // the win field's label outside a series
    std::weak_ptr<engine::Group> seriesTotal_;
    engine::Connection seriesSpin_;
    engine::Connection seriesOver_;

    // Guards callbacks (tweens, timers) against a HUD that has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game::core
