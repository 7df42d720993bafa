#include "game/core/definition.h"

#include <algorithm>
#include <cmath>

#include "engine/files/files.h"
#include "game/core/json_read.h"

namespace game::core {

namespace jr = json_read;

namespace {

// Larger grids than this are not a slot machine; refusing them keeps a typo from asking for
// gigabytes of cells.
constexpr int kMaxGridSide = 50;

std::string numbered(const std::string& what, std::size_t index) {
    return what + " " + std::to_string(index + 1);
}

colors::Rgb readRgb(const Json& value, colors::Rgb fallback) {
    if (!value.is_array() || value.size() < 3) return fallback;
    for (int i = 0; i < 3; ++i)
        if (!value[i].is_number()) return fallback;
    return {value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
}

std::vector<std::string> readTexts(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const Json& entry : value)
        if (entry.is_string()) out.push_back(entry.get<std::string>());
    return out;
}

ReelTimings readReelTimings(const Json& reels) {
    ReelTimings t;
    t.spinLength = jr::number(reels, "spinLength", 0);
    t.lengthBetweenReelsStop = jr::number(reels, "lengthBetweenReelsStop", 0);
    t.allowInstantStop = jr::flag(reels, "allowInstantStop");
    t.miniGameAfterXSpins = jr::wholeNumber(reels, "miniGameAfterXSpins", 0);
    t.scatterIconsNeeded = jr::wholeNumber(reels, "scatterIconsNeeded", 0);
    t.freeSpinsFromScatters = jr::number(reels, "freeSpinsFromScatters", 0);
    t.throbWinningPayline = jr::flag(reels, "throbWinningPayline");
    t.dimNonWinningReelIcons = jr::flag(reels, "dimNonWinningReelIcons");
    return t;
}

DiamondBar readDiamondBar(const Json& diamonds) {
    DiamondBar d;
    d.enabled = jr::flag(diamonds, "enabled");
    d.x = jr::number(diamonds, "x", 0);
    d.y = jr::number(diamonds, "y", 0);
    d.diamondBarMaxWidth = jr::number(diamonds, "diamondBarMaxWidth", 0);
    d.diamondBarMaxHeight = jr::number(diamonds, "diamondBarMaxHeight", 0);
    d.color1 = readRgb(jr::member(diamonds, "color1"), d.color1);
    d.color2 = readRgb(jr::member(diamonds, "color2"), d.color2);
    return d;
}

Special readSpecial(const Json& json, std::size_t iconIndex, std::vector<std::string>& log) {
    Special s;
    s.wild = jr::flag(json, "wild");
    s.wildSpread = jr::flag(json, "wildSpread");
    s.showIcon = jr::flag(json, "showIcon");
    s.scatter = jr::flag(json, "scatter");
    s.bonus = jr::flag(json, "bonus");
    s.minigame = jr::flag(json, "minigame");
    s.rotateIcon = jr::flag(json, "rotateIcon");
    s.diamonds = jr::flag(json, "diamonds");
    s.diamondChest = jr::flag(json, "diamondChest");
    const Json& multiplier = jr::member(json, "multiplier");
    if (multiplier.is_number()) {
        s.multiplier = multiplier.get<double>();
    } else if (!multiplier.is_null()) {
        log.push_back("reeldata.json: " + numbered("icon", iconIndex) +
                      " has a multiplier that is not a number; it adds nothing");
    }
    s.text = jr::text(json, "text");
    return s;
}

ReelIcon readReelIcon(const Json& json, std::size_t index, std::vector<std::string>& log) {
    ReelIcon icon;
    const std::string name = numbered("icon", index);
    icon.odds = jr::wholeNumber(json, "odds", -1);
    if (icon.odds < 0) {
        log.push_back("reeldata.json: " + name +
                      " has no usable odds; it is never drawn by weight");
        icon.odds = 0;
    }
    const int tall = jr::wholeNumber(json, "rowsTall", 1);
    icon.rowsTall = std::clamp(tall, 1, 4);
    if (icon.rowsTall != tall)
        log.push_back("reeldata.json: " + name + " rowsTall is outside 1 to 4; taken as " +
                      std::to_string(icon.rowsTall));
    const Json& special = jr::member(json, "special");
    if (special.is_object()) {
        icon.special = std::make_shared<const Special>(readSpecial(special, index, log));
    } else if (!(special.is_string() && special.get<std::string>().empty()) && !special.is_null()) {
        log.push_back("reeldata.json: " + name + " has a special that is not an object; plain");
    }
    icon.isWild = jr::flag(json, "isWild");
    icon.isBonus = jr::flag(json, "isBonus");
    icon.isScatter = jr::flag(json, "isScatter");
    return icon;
}

PayEntry readPayEntry(const Json& value) {
    PayEntry entry;
    entry.isNumber = value.is_number();
    if (entry.isNumber) {
        entry.amount = value.get<double>();
        if (!std::isfinite(entry.amount)) entry.amount = 0;
    }
    entry.shown = value.is_string() ? value.get<std::string>() : value.dump();
    return entry;
}

void computePayDerived(MachineDefinition& def, std::vector<std::string>& log) {
    Derived& d = def.derived;
    const auto& rows = def.winningCombos.winAmounts;
    const int icons = def.iconCount();
    d.maxWin = 0;
    d.minComboForPayout.assign(icons, 0);
    for (int i = 0; i < icons && i < static_cast<int>(rows.size()); ++i) {
        const auto& row = rows[i];
        for (std::size_t n = 0; n < row.size(); ++n) {
            const PayEntry& e = row[n];
            if (e.isNumber) d.maxWin = std::max(d.maxWin, e.amount);
            if (d.minComboForPayout[i] == 0 && (!e.isNumber || e.amount > 0))
                d.minComboForPayout[i] = static_cast<int>(n) + 1;
            if (!e.isNumber)
                log.push_back("winningcombos.json: winAmounts row " + std::to_string(i + 1) +
                              ", run " + std::to_string(n + 1) + " is \"" + e.shown +
                              "\", not a number; that run pays nothing");
        }
    }
}

void checkPaylines(MachineDefinition& def, std::vector<std::string>& log) {
    const int columns = def.derived.reelColumns;
    const int cells = columns * def.derived.reelRows;
    for (std::size_t k = 0; k < def.winningCombos.paylines.size(); ++k) {
        Payline& line = def.winningCombos.paylines[k];
        const std::string name = "winningcombos.json: " + numbered("payline", k);
        line.valid = static_cast<int>(line.positions.size()) == columns;
        if (!line.valid) {
            log.push_back(name + " does not name one cell per column; it never pays");
            continue;
        }
        for (int c = 0; c < columns; ++c) {
            const int position = line.positions[c];
            if (position < 1 || position > cells) {
                line.valid = false;
                log.push_back(name + " names cell " + std::to_string(position) +
                              ", outside the grid; it never pays");
                break;
            }
            if ((position - 1) % columns != c)
                log.push_back(name + " names cell " + std::to_string(position) + " for column " +
                              std::to_string(c + 1) + ", which lies elsewhere");
        }
    }
}

void checkColours(const WinningCombos& combos, std::vector<std::string>& log) {
    for (std::size_t k = 0; k < combos.paylineColors.size(); ++k)
        if (!colors::isColorName(combos.paylineColors[k]))
            log.push_back("winningcombos.json: payline colour \"" + combos.paylineColors[k] +
                          "\" is not a colour name; blue-violet is drawn instead");
}

void findSpecialIcons(MachineDefinition& def) {
    Derived& d = def.derived;
    d.fiveWildsIcon = 0;
    d.minigameIcon = 0;
    for (int i = 1; i <= def.iconCount(); ++i) {
        const SpecialPtr& s = def.icon(i).special;
        if (!s) continue;
        if (d.fiveWildsIcon == 0 && s->wild && !s->wildSpread) d.fiveWildsIcon = i;
        if (d.minigameIcon == 0 && s->minigame) d.minigameIcon = i;
    }
}

void checkColumnWeights(const MachineDefinition& def, std::vector<std::string>& log) {
    for (std::size_t c = 0; c < def.reelData.reelData.size(); ++c) {
        long long total = 0;
        for (int i = 1; i <= def.reelData.reelData[c].maxReelNumber; ++i) total += def.icon(i).odds;
        if (total < 2)
            log.push_back("reeldata.json: " + numbered("column", c) +
                          " has a total weight below 2; its draws fall back to icon 1");
    }
}

}  // namespace

Special Special::orbWild() {
    Special s;
    s.wild = true;
    s.showIcon = true;
    s.multiplier = 0;
    return s;
}

std::filesystem::path machineFolder(const std::filesystem::path& resources,
                                    const std::string& levelPath) {
    return resources / "machines" / levelPath;
}

MachineData parseMachineData(const Json& json, std::vector<std::string>& log) {
    MachineData m;
    m.raw = json;
    m.reels = readReelTimings(jr::member(json, "reels"));
    m.payoutMode = jr::text(json, "payoutMode", "show");
    m.paylineStrokeWidth = jr::number(jr::member(json, "other"), "paylineStrokeWidth", 0);
    const Json& bets = jr::member(json, "betAmounts");
    for (const Json& v : jr::list(bets, "values"))
        if (v.is_number()) m.betValues.push_back(v.get<double>());
    m.levelsNeededToNextBet = jr::number(bets, "levelsNeededToNextBet", 1);
    if (!(m.levelsNeededToNextBet > 0)) {
        log.push_back("machinedata.json: levelsNeededToNextBet must be above 0; taken as 1");
        m.levelsNeededToNextBet = 1;
    }
    m.diamonds = readDiamondBar(jr::member(json, "diamonds"));
    m.topBarEnabled = jr::flag(jr::member(json, "topBar"), "enabled");
    m.minigames = readTexts(jr::list(json, "minigames"));
    for (const Json& n : jr::list(json, "notifications"))
        m.notifications.push_back({jr::text(n, "message"), jr::text(n, "item")});
    for (const Json& p : jr::list(json, "powerUps"))
        m.powerUps.push_back({jr::text(p, "name"), jr::number(p, "timeToRun", 0),
                              jr::text(p, "image"), jr::text(p, "title"),
                              jr::text(p, "description")});
    for (const Json& s : jr::list(json, "settings"))
        m.settings.push_back({jr::text(s, "name"), jr::text(s, "title"), jr::flag(s, "boolean")});
    m.leaderboardButtons = readTexts(jr::list(json, "leaderboardButtons"));
    m.adKey = jr::text(json, "adKey");
    if (m.reels.scatterIconsNeeded < 1)
        log.push_back("machinedata.json: scatterIconsNeeded should be at least 1");
    return m;
}

WinningCombos parseWinningCombos(const Json& json, std::vector<std::string>& log) {
    WinningCombos w;
    w.raw = json;
    const Json& lines = jr::list(json, "paylines");
    if (!jr::member(json, "paylines").is_array())
        log.push_back("winningcombos.json: no list of paylines");
    for (const Json& line : lines) {
        Payline p;
        if (line.is_array())
            for (const Json& position : line) p.positions.push_back(jr::wholeNumber(position, 0));
        w.paylines.push_back(std::move(p));
    }
    for (const Json& colour : jr::list(json, "paylineColors"))
        w.paylineColors.push_back(colour.is_string() ? colour.get<std::string>() : colour.dump());
    std::size_t index = 0;
    for (const Json& row : jr::list(json, "winAmounts")) {
        std::vector<PayEntry> entries;
        if (row.is_array()) {
            for (const Json& value : row) entries.push_back(readPayEntry(value));
        } else {
            log.push_back("winningcombos.json: winAmounts row " + std::to_string(index + 1) +
                          " is not a list; that icon never pays");
        }
        w.winAmounts.push_back(std::move(entries));
        ++index;
    }
    return w;
}

std::optional<ReelData> parseReelData(const Json& json, std::vector<std::string>& log) {
    ReelData r;
    r.raw = json;
    const Json& data = jr::member(json, "data");
    r.data.reelLocationY = jr::number(data, "reelLocationY", 0);
    r.data.reelHeight = jr::number(data, "reelHeight", 0);
    r.data.reelWidth = jr::number(data, "reelWidth", 0);
    r.data.totalReelsTall = jr::wholeNumber(data, "totalReelsTall", 0);
    r.data.speed = jr::number(data, "speed", 0);
    r.data.bounceTime = jr::number(data, "bounceTime", 0);
    r.data.bounceDistance = jr::number(data, "bounceDistance", 0);
    r.data.debugShowBackroundColor = jr::flag(data, "debugShowBackroundColor");

    const Json& icons = jr::member(json, "reelIcons");
    for (std::size_t i = 0; icons.is_array() && i < icons.size(); ++i)
        r.reelIcons.push_back(readReelIcon(icons[i], i, log));
    const int iconCount = static_cast<int>(r.reelIcons.size());
    const Json& columns = jr::member(json, "reelData");
    for (std::size_t c = 0; columns.is_array() && c < columns.size(); ++c) {
        ReelColumn column;
        column.reelXPosition = jr::number(columns[c], "reelXPosition", 0);
        const int wanted = jr::wholeNumber(columns[c], "maxReelNumber", iconCount);
        column.maxReelNumber = std::clamp(wanted, 1, std::max(iconCount, 1));
        if (column.maxReelNumber != wanted)
            log.push_back("reeldata.json: " + numbered("column", c) + " maxReelNumber " +
                          std::to_string(wanted) + " taken as " +
                          std::to_string(column.maxReelNumber));
        r.reelData.push_back(column);
    }

    const int columnCount = static_cast<int>(r.reelData.size());
    if (iconCount == 0 || columnCount == 0 || columnCount > kMaxGridSide ||
        r.data.totalReelsTall < 1 || r.data.totalReelsTall > kMaxGridSide) {
        log.push_back("reeldata.json: needs reel icons, 1 to 50 columns and 1 to 50 rows");
        return std::nullopt;
    }
    return r;
}

OddsData parseOddsData(const Json& json, int iconCount, int columns,
                       std::vector<std::string>& log) {
    OddsData o;
    o.raw = json;
    o.forcedResultPercentage = jr::number(json, "forcedResultPercentage", 0);
    const Json& combos = jr::member(json, "forcedCombos");
    for (std::size_t k = 0; combos.is_array() && k < combos.size(); ++k) {
        const Json& combo = combos[k];
        std::vector<int> row;
        bool ok = combo.is_array() && static_cast<int>(combo.size()) >= columns;
        for (int c = 0; ok && c < columns; ++c) {
            const int icon = jr::wholeNumber(combo[c], 0);
            ok = icon >= 1 && icon <= iconCount;
            row.push_back(icon);
        }
        if (ok) {
            o.forcedCombos.push_back(std::move(row));
        } else {
            log.push_back("odds.json: forced combo " + std::to_string(k + 1) +
                          " needs a valid icon for every column; left out");
        }
    }
    if (o.forcedResultPercentage > 0 && o.forcedCombos.empty())
        log.push_back("odds.json: no usable forced combos; rows are drawn by weight");
    return o;
}

void finishDefinition(MachineDefinition& def, std::vector<std::string>& notices,
                      std::vector<std::string>& log) {
    if (static_cast<int>(def.winningCombos.winAmounts.size()) < def.iconCount())
        notices.push_back("not enough values in winningcombos.json");
    computePayDerived(def, log);
    if (def.winningCombos.paylines.size() > def.winningCombos.paylineColors.size())
        notices.push_back("Not enuogh paylineColors in winningcombos.json");
    checkColours(def.winningCombos, log);

    Derived& d = def.derived;
    d.reelColumns = static_cast<int>(def.reelData.reelData.size());
    d.reelRows = def.reelData.data.totalReelsTall;
    d.cellHeight = d.reelRows > 0 ? def.reelData.data.reelHeight / d.reelRows : 0;
    checkPaylines(def, log);
    findSpecialIcons(def);
    checkColumnWeights(def, log);
}

std::optional<MachineData> readMachineData(const std::filesystem::path& folder,
                                           std::vector<std::string>* log) {
    auto json = engine::readJsonFile(folder / "machinedata.json");
    if (!json || !json->is_object()) return std::nullopt;
    std::vector<std::string> scratch;
    return parseMachineData(*json, log ? *log : scratch);
}

DefinitionLoad loadDefinition(const std::filesystem::path& folder,
                              std::optional<MachineData> fromStartup) {
    DefinitionLoad load;
    MachineDefinition& def = load.definition;
    def.levelPath = folder.filename().string();

    if (!fromStartup) fromStartup = readMachineData(folder, &load.log);
    if (!fromStartup) {
        load.notices.push_back("machinedata.json MISSING");
        return load;
    }
    def.machineData = std::move(*fromStartup);

    load.stage = LoadStage::noWinningCombos;
    const auto combosText = engine::readFile(folder / "winningcombos.json");
    if (!combosText) {
        load.notices.push_back("winningcombos.json MISSING");
        return load;
    }
    const Json combos = engine::parseJson(*combosText).value_or(Json());
    if (!combos.is_object()) {
        load.notices.push_back("winningcombos.json not correct syntax");
        return load;
    }
    def.winningCombos = parseWinningCombos(combos, load.log);

    load.stage = LoadStage::noReelData;
    const auto reelJson = engine::readJsonFile(folder / "reeldata.json");
    std::optional<ReelData> reels;
    if (reelJson) reels = parseReelData(*reelJson, load.log);
    if (!reels) {
        load.notices.push_back("reeldata.json MISSING");
        return load;
    }
    def.reelData = std::move(*reels);

    load.stage = LoadStage::noOddsData;
    const auto oddsJson = engine::readJsonFile(folder / "odds.json");
    if (!oddsJson || !oddsJson->is_object()) {
        load.notices.push_back("oddsData.json MISSING");
        return load;
    }
    def.oddsData = parseOddsData(*oddsJson, def.iconCount(),
                                 static_cast<int>(def.reelData.reelData.size()), load.log);

    finishDefinition(def, load.notices, load.log);
    load.stage = LoadStage::ready;
    return load;
}

std::optional<colors::Rgb> paylineColor(const WinningCombos& combos, int k) {
    if (k < 1 || k > static_cast<int>(combos.paylineColors.size())) return std::nullopt;
    const std::string& name = combos.paylineColors[k - 1];
    return colors::newColor(colors::isColorName(name) ? name : "blueviolet");
}

}  // namespace game::core
