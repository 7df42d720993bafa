#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/input/events.h"
#include "engine/time/timers.h"
#include "game/core/definition.h"
#include "game/core/types.h"

namespace engine {
class Group;
}

// The machine scene's shared state: the five tables that the scene and every overlay above it
// read and call. They are plain members so the compiler checks every name; the scene fills
// `functions` with its operations when it is created.
namespace game::core {

// The odds simulation asks for report records, play for the credits won.
using PaylineWinnings = std::variant<double, std::vector<PaylineReport>>;

struct Functions {
    // Payout flow
    std::function<void(const Json& specialWinAmount)> runPayout;
    std::function<void(const std::vector<ResultIcon>& tmpReelIcons)> drawBoxes;
    std::function<void(bool isDebugger)> checkWinningPaylines;
    std::function<PaylineWinnings(bool isDebugger)> getPaylineWinnings;
    std::function<void(int tier, double creditsWon)> coinExplode;

    // Selection and spin cycle
    std::function<ResultGrid()> getReelColumns;
    std::function<ResultIcon(int column, bool isDebugger)> getPreDefinedIcon;
    std::function<ResultIcon(int column, bool transparent)> getRandomReelIcon;
    std::function<int()> getMinigameIcon;  // 0 when the machine has none
    std::function<bool()> setupReels;
    std::function<void()> startReelsSpinning;
    std::function<void(double speed)> moveReels;
    std::function<void(int column)> newReelIcon;
    std::function<void(int column)> newPreSelectedReelIcon;
    std::function<void()> reelsStopped;
    std::function<void()> roundOver;

    // Special symbols and free spins
    std::function<void(double totalFreeSpins)> showFreeSpinPopup;
    std::function<void()> runRespins;
    std::function<void()> changeToFreespinBG;
    std::function<void()> removeFreespinBG;
    std::function<bool()> startMinigame;
    // Badges of the special icons, drawn by reelsStopped before the visible grid is built.
    std::function<void()> drawBadges;
    // The spin start's clean-up of the last spin's badges, orbs, payline display and win-tier
    // pictures (their timers and "bonusTag" tweens included).
    std::function<void()> clearWinPresentation;

    // HUD
    std::function<void()> setupTopBar;
    std::function<void()> setupButtons;
    std::function<bool(const engine::TouchEvent& event)> buttonTap;
    std::function<void()> setupTextFields;
    std::function<void()> updateTextFields;
    std::function<void(const std::string& direction)> updateBetAmount;

    // Diamonds and levels
    std::function<double()> getNextLevelDiamonds;
    std::function<void()> setupDiamondBar;
    std::function<void()> updateDiamondBar;
    std::function<void(double xLocation, double yLocation, double totalDiamonds)> runDiamondPayout;
    std::function<bool()> isDoubleDiamonds;
    std::function<bool()> isDoubleCredits;

    // Power-ups, gifts and notifications
    std::function<void(const std::string& itemName, const Json& value)> runPowerupItem;
    std::function<void(const std::optional<std::string>& timerType)> createPowerupTimers;
    std::function<bool()> checkGiftPopup;
    std::function<void(double seconds)> setupNotification;
    std::function<void(const Json& event)> onNotification;
    std::function<void()> onSplashSceneHide;
};

// The flags; all false when the scene module loads.
struct Boolean {
    bool isInMinigame = false;
    bool areReelsSpinning = false;
    bool didUserlevelUp = false;
    bool isFiveInARow = false;
    bool isPayoutRunning = false;
    bool stopPayoutRequest = false;
    bool isGiftPopupOwed = false;
    bool didCoinExplodeRun = false;
    bool isDebugMinigame = false;
    bool isDebugFiveRow = false;
    bool isDebugFreeSpins = false;
    bool isDebugLevelUp = false;
    bool isDebugMegaWin = false;
    bool isWildOrbMoving = false;
    bool didTapNotification = false;
    bool isDrumroll = false;

    friend bool operator==(const Boolean&, const Boolean&) = default;
};

// The counters; all 0 when the scene module loads.
struct Number {
    int reelColumns = 0;
    int reelRows = 0;
    int scatterIcons = 0;
    double maxWin = 0;
    double totalSpinWinnings = 0;
    int bonusIcons = 0;
    double freeSpinWinnings = 0;
    int stoppedReels = 0;
    double amountWon = 0;
    double freeSpinsOwed = 0;
    int orbIcons = 0;

    friend bool operator==(const Number&, const Number&) = default;
};

// Marks set during a spin's follow-ups; `roundOver` clears them all.
struct SpecialIconMarks {
    bool minigame = false;

    void clear() { *this = {}; }
    friend bool operator==(const SpecialIconMarks&, const SpecialIconMarks&) = default;
};

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The lists; all empty when the scene module loads. Per-column entries are indexed by
// column - 1.
struct Tables {
    std::vector<bool> reelsToSpin;
    ResultGrid reelCombos;
    std::vector<std::vector<ResultIcon>> reelImages;  // per column, slots 1 .. rows + 1
    std::vector<int> stopReelRequest;                 // 0: running free
    WinningCombos winningCombos;
    std::vector<int> minComboForPayout;  // per icon, 0: never pays
    std::vector<WinningPayline> winningPaylines;
    std::vector<ResultIcon> tmpReelIcons;  // per grid position - 1
    SpecialIconMarks isSpecialIcon;
    Point winTextFieldLocation;
    std::vector<engine::TimerHandle> reelStopTimer;
};

// The display layers. The scene creates them when it loads and stacks them in its order; the
// boost badges are added by the power-ups when they show.
struct Groups {
    std::shared_ptr<engine::Group> buttonGroup;
    std::shared_ptr<engine::Group> textFieldsGroup;
    std::shared_ptr<engine::Group> bonusesGroup;
    std::shared_ptr<engine::Group> topBarGroup;
    std::shared_ptr<engine::Group> bigWin;
    std::shared_ptr<engine::Group> doubleDiamondTimerPopup;
    std::shared_ptr<engine::Group> doubleCreditsTimerPopup;
    std::shared_ptr<engine::Group> miniGameTimerPopup;
};

struct SceneState {
    Functions functions;
    Boolean boolean;
    Number number;
    Tables tables;
    Groups groups;
};

// Copies the loaded definition's pay table and derived values into the tables the overlays
// read: `reelColumns`, `reelRows`, `maxWin`, `winningCombos`, `minComboForPayout`.
void publishDefinition(const MachineDefinition& definition, SceneState& state);

}  // namespace game::core
