#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/utilities/rgb.h"

// The machine as data: the four machine files decoded into typed values, the values derived
// from them, and the load with its notices. Nothing here draws; the scene shows the notices.
namespace game::core {

using Json = nlohmann::ordered_json;

// The most free spins one scatter win may award; a larger `freeSpinsFromScatters` is taken as
// this (with a log line).
inline constexpr double kMaxFreeSpinsFromScatters = 100;
// Free spins run the reels this much faster; the reel speed is limited so they still move less
// than a cell a frame.
inline constexpr double kFreeSpinReelSpeedUp = 1.5;

// The special kind of a reel icon. A flag counts when the key is present and not false.
// Result icons share these with the machine data and never change them in place: a cell that
// becomes something else gets a new object.
struct Special {
    bool wild = false;
    bool wildSpread = false;
    bool showIcon = false;
    bool scatter = false;
    bool bonus = false;
    bool minigame = false;
    bool rotateIcon = false;
    bool diamonds = false;
    bool diamondChest = false;
    std::optional<double> multiplier;  // a wild's payline multiplier
    std::string text;                  // pay-table description

    // What a wild orb leaves on its target: a badge-showing wild that adds nothing.
    static Special orbWild();
};
using SpecialPtr = std::shared_ptr<const Special>;  // null for a plain icon ("")

struct ReelIcon {
    int odds = 1;
    int rowsTall = 1;
    SpecialPtr special;
    bool isWild = false;  // developer-panel labels only
    bool isBonus = false;
    bool isScatter = false;
};

struct ReelColumn {
    double reelXPosition = 0;
    int maxReelNumber = 1;  // already limited to 1 .. number of icons
};

struct ReelWindow {
    double reelLocationY = 0;
    double reelHeight = 0;
    double reelWidth = 0;
    int totalReelsTall = 0;
    double speed = 0;
    double bounceTime = 0;
    double bounceDistance = 0;
    bool debugShowBackroundColor = false;
};

struct ReelData {
    ReelWindow data;
    std::vector<ReelColumn> reelData;
    std::vector<ReelIcon> reelIcons;
    Json raw;
};

struct OddsData {
    double forcedResultPercentage = 0;
    std::vector<std::vector<int>> forcedCombos;  // only combos with a valid icon per column
    Json raw;
};

// One cell of the pay table. Text and object entries are kept for display; they pay nothing.
struct PayEntry {
    bool isNumber = false;
    double amount = 0;  // the number, 0 for any other entry
    std::string shown;  // how the developer panel shows it
};

struct Payline {
    std::vector<int> positions;  // grid positions, one per column
    bool valid = false;          // every position inside the grid, one per column
};

struct WinningCombos {
    std::vector<Payline> paylines;
    std::vector<std::string> paylineColors;
    std::vector<std::vector<PayEntry>> winAmounts;  // row per icon, entry per run length
    Json raw;
};

struct ReelTimings {
    double spinLength = 0;
    double lengthBetweenReelsStop = 0;
    bool allowInstantStop = false;
    int miniGameAfterXSpins = 0;
    int scatterIconsNeeded = 0;
    double freeSpinsFromScatters = 0;
    bool throbWinningPayline = false;
    bool dimNonWinningReelIcons = false;
};

struct DiamondBar {
    bool enabled = false;
    double x = 0;
    double y = 0;
    double diamondBarMaxWidth = 0;
    double diamondBarMaxHeight = 0;
    colors::Rgb color1{1, 1, 1};
    colors::Rgb color2{1, 1, 1};
};

struct Notification {
    std::string message;
    std::string item;
};

struct PowerUp {
    std::string name;
    double timeToRun = 0;
    std::string image;
    std::string title;
    std::string description;
};

struct SettingRow {
    std::string name;
    std::string title;
    bool boolean = false;
};

struct MachineData {
    ReelTimings reels;
    std::string payoutMode = "show";
    double paylineStrokeWidth = 0;
    std::vector<double> betValues;  // `values` of `betAmounts`
    double levelsNeededToNextBet = 1;
    DiamondBar diamonds;
    bool topBarEnabled = false;
    std::vector<std::string> minigames;
    std::vector<Notification> notifications;
    std::vector<PowerUp> powerUps;
    std::vector<SettingRow> settings;
    std::vector<std::string> leaderboardButtons;
    std::string adKey;
    Json raw;
};

// Values computed once the reel files are in.
struct Derived {
    int reelColumns = 0;
    int reelRows = 0;
    double cellHeight = 0;
    double maxWin = 0;
    // Per icon (index icon number - 1): the shortest paying run, 0 when the icon never pays.
    std::vector<int> minComboForPayout;
    // The icon five wilds pay as: the first wild that is not a wild spread; 0 when none.
    int fiveWildsIcon = 0;
    // The first icon with `minigame`; 0 when none.
    int minigameIcon = 0;
};

struct MachineDefinition {
    std::string levelPath;
    MachineData machineData;
    WinningCombos winningCombos;
    ReelData reelData;
    OddsData oddsData;
    Derived derived;

    int iconCount() const { return static_cast<int>(reelData.reelIcons.size()); }
    // Icon numbers are 1-based; the number must lie in 1 .. iconCount().
    const ReelIcon& icon(int iconNumber) const { return reelData.reelIcons[iconNumber - 1]; }
    // Spacing of an icon k cells tall.
    double tallIconSpacing(int rowsTall) const { return rowsTall * derived.cellHeight; }
};

// How far loading got; each stage needs the ones before it.
enum class LoadStage {
    noMachineData,    // "machinedata.json MISSING"
    noWinningCombos,  // "winningcombos.json MISSING" / "... not correct syntax"
    noReelData,       // "reeldata.json MISSING"
    noOddsData,       // "oddsData.json MISSING"
    ready,            // the reels can be built
};

struct DefinitionLoad {
    MachineDefinition definition;
    LoadStage stage = LoadStage::noMachineData;
    std::vector<std::string> notices;  // toasts, in the order they are shown
    std::vector<std::string> log;      // developer-log lines about data the game works around

    bool ready() const { return stage == LoadStage::ready; }
};

// machines/<levelPath> under the resource directory.
std::filesystem::path machineFolder(const std::filesystem::path& resources,
                                    const std::string& levelPath);

// Start-up's read of machinedata.json; nullopt when it is missing or not a JSON object.
std::optional<MachineData> readMachineData(const std::filesystem::path& folder,
                                           std::vector<std::string>* log = nullptr);

// The machine scene's load, in its order: machinedata.json (read again only when start-up
// had none), winningcombos.json, reeldata.json, odds.json, then the checks and derived values.
DefinitionLoad loadDefinition(const std::filesystem::path& folder,
                              std::optional<MachineData> fromStartup = std::nullopt);

// The decoders, for files already in memory (the pay-table screens decode their own copies).
MachineData parseMachineData(const Json& json, std::vector<std::string>& log);
WinningCombos parseWinningCombos(const Json& json, std::vector<std::string>& log);
// nullopt when the reel data describes no usable reel window (no columns, icons or rows).
std::optional<ReelData> parseReelData(const Json& json, std::vector<std::string>& log);
OddsData parseOddsData(const Json& json, int iconCount, int columns, std::vector<std::string>& log);

// Steps 3 to 6 of the reel files' load on decoded data: the notices of a short pay table and of
// too few colours, maxWin and minimum runs, the grid size, and the paylines checked against it.
void finishDefinition(MachineDefinition& definition, std::vector<std::string>& notices,
                      std::vector<std::string>& log);

// The colour of the k-th (1-based) entry of `paylineColors`; blue-violet for a name outside
// the colour table; nullopt when there is no entry k.
std::optional<colors::Rgb> paylineColor(const WinningCombos& combos, int k);

}  // namespace game::core
