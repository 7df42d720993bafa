/*
 * Turns the four JSON files of a machine folder into one MachineDefinition, repairing or dropping
 * bad values on the way. loadDefinition reads machinedata, winningcombos, reeldata and odds in
 * that order and moves the load stage on between them, so an early return shows how far it got.
 * The parsers write what they changed to a log, while missing files and shortages between files go
 * to the notices. finishDefinition runs last because it compares one file with another: pays with
 * icons, paylines with the grid.
 */
#include "game/core/definition.h"

#include <algorithm>
#include <cmath>

#include "engine/files/files.h"
#include "game/core/json_read.h"
#include "game/utilities/colors.h"

namespace game::core {

namespace jr = json_read;

namespace {

// Larger grids than this are not a slot machine; refusing them keeps a typo from asking for
// gigabytes of cells.
constexpr int kMaxGridSide = 50;

// Sane ranges for the machine's numbers. A value outside is taken as the nearest bound with a
// log line: a typo must neither stall the reels nor give play that never ends, and every real
// design lies well inside.
constexpr double kMaxSpinLengthMs = 20000;
constexpr double kMaxReelStopGapMs = 5000;
constexpr double kMaxBounceTimeMs = 2000;
constexpr int kMaxIconWeight = 1'000'000;  // 50 icons stay far below the draw's int range

// A number as a designer wrote it: 100, not 100.0.
std::string shown(double value) {
    // The size limit keeps the cast to long long within range. Fractions, very large values and
    // anything not finite take the JSON form below.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    return Json(value).dump();
}

// value taken into [low, high] (a NaN as low); says so when it changed.
double clampLogged(double value, double low, double high, const std::string& what,
                   std::vector<std::string>& log) {
    // NaN has to be caught before the clamp: comparisons with it are false, so std::clamp would
    // hand it back unchanged. It is still logged, because low != NaN is true.
    const double taken = std::isnan(value) ? low : std::clamp(value, low, high);
    if (taken != value)
        log.push_back(what + " is outside " + shown(low) + " to " + shown(high) + "; taken as " +
                      shown(taken));
    return taken;
}

// Indexes start at 0 in the code, while icons, columns and paylines count from 1 in the messages:
// index 0 reads "icon 1".
std::string numbered(const std::string& what, std::size_t index) {
    return what + " " + std::to_string(index + 1);
}

// Takes all three numbers or none: a short list or one entry that is not a number gives the whole
// fallback, not a mix of both. Entries after the third are ignored.
colors::Rgb readRgb(const Json& value, colors::Rgb fallback) {
    if (!value.is_array() || value.size() < 3) return fallback;
    for (int i = 0; i < 3; ++i)
        if (!value[i].is_number()) return fallback;
    return {value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
}

// Entries that are not strings are skipped without a log line, so an index into the result can
// differ from the index in the file.
std::vector<std::string> readTexts(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const Json& entry : value)
        if (entry.is_string()) out.push_back(entry.get<std::string>());
    return out;
}

ReelTimings readReelTimings(const Json& reels, std::vector<std::string>& log) {
    ReelTimings t;
    const std::string file = "machinedata.json: ";
    t.spinLength = clampLogged(jr::number(reels, "spinLength", 0), 0, kMaxSpinLengthMs,
                               file + "spinLength", log);
    t.lengthBetweenReelsStop = clampLogged(jr::number(reels, "lengthBetweenReelsStop", 0), 0,
                                           kMaxReelStopGapMs, file + "lengthBetweenReelsStop", log);
    t.allowInstantStop = jr::flag(reels, "allowInstantStop");
    t.miniGameAfterXSpins = jr::wholeNumber(reels, "miniGameAfterXSpins", 0);
    if (t.miniGameAfterXSpins < 0) {
        log.push_back(file + "miniGameAfterXSpins below 0; taken as 0 (off)");
        t.miniGameAfterXSpins = 0;
    }
    t.scatterIconsNeeded = jr::wholeNumber(reels, "scatterIconsNeeded", 0);
    // Whole free spins only, and few enough that a series ends in a sitting.
    const double award = jr::number(reels, "freeSpinsFromScatters", 0);
    // A finite award is floored before the clamp, so the stored count is whole. NaN and infinity
    // skip the floor and are left for clampLogged to bring into range.
    t.freeSpinsFromScatters =
        clampLogged(std::isfinite(award) ? std::floor(award) : award, 0, kMaxFreeSpinsFromScatters,
                    file + "freeSpinsFromScatters", log);
    // Reports the rounding only if clampLogged has not already spoken for this value. An award of
    // 2.5 within the limit becomes 2 and is logged here; -0.5 floors to -1, is clamped to 0 and
    // logged there, and no longer equals its floor.
    if (std::isfinite(award) && award != std::floor(award) &&
        t.freeSpinsFromScatters == std::floor(award))
        log.push_back(file + "freeSpinsFromScatters is not whole; taken as " +
                      shown(t.freeSpinsFromScatters));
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
    // Each colour is its own fallback, so an unusable entry leaves the default that DiamondBar
    // starts with.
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
    // The multiplier has two distinct empty states: absent or null leaves it unset without a
    // message, while a bad number becomes a set 0. Any other JSON type also leaves it unset, but
    // is logged.
    const Json& multiplier = jr::member(json, "multiplier");
    if (multiplier.is_number()) {
        s.multiplier = multiplier.get<double>();
        // A negative or endless multiplier would turn a win into a charge or overflow it.
        if (!std::isfinite(*s.multiplier) || *s.multiplier < 0) {
            log.push_back("reeldata.json: " + numbered("icon", iconIndex) +
                          " has a multiplier below 0 or not finite; taken as 0");
            s.multiplier = 0;
        }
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
    // The fallback of -1 tells missing odds from a written 0. Both end as weight 0, but a written
    // 0 is a valid choice and passes without a log line.
    icon.odds = jr::wholeNumber(json, "odds", -1);
    if (icon.odds < 0) {
        log.push_back("reeldata.json: " + name +
                      " has no usable odds; it is never drawn by weight");
        icon.odds = 0;
    } else if (icon.odds > kMaxIconWeight) {
        log.push_back("reeldata.json: " + name + " odds above " + std::to_string(kMaxIconWeight) +
                      "; taken as " + std::to_string(kMaxIconWeight));
        icon.odds = kMaxIconWeight;
    }
    const int tall = jr::wholeNumber(json, "rowsTall", 1);
    icon.rowsTall = std::clamp(tall, 1, 4);
    if (icon.rowsTall != tall)
        log.push_back("reeldata.json: " + name + " rowsTall is outside 1 to 4; taken as " +
                      std::to_string(icon.rowsTall));
    // Null and the empty string are accepted ways to write a plain icon and leave the pointer
    // empty in silence. Other values that are not objects also give a plain icon, with a log line.
    // Code that uses the pointer must therefore test it first, as findSpecialIcons does.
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

PayEntry readPayEntry(const Json& value, std::size_t row, std::vector<std::string>& log) {
    PayEntry entry;
    entry.isNumber = value.is_number();
    if (entry.isNumber) {
        entry.amount = value.get<double>();
        if (!std::isfinite(entry.amount)) entry.amount = 0;
        // A negative pay would charge the player for a win.
        if (entry.amount < 0) {
            log.push_back("winningcombos.json: winAmounts row " + std::to_string(row + 1) +
                          " has a pay below 0; taken as 0");
            entry.amount = 0;
        }
    }
    // A string is taken as it is because dump() would wrap it in quotes, and computePayDerived
    // adds its own quotes around this text.
    entry.shown = value.is_string() ? value.get<std::string>() : value.dump();
    return entry;
}

// Row i holds the pays of icon i + 1, and entry n is the pay for a run of n + 1. From the row 0,
// 0, 10, 50 the shortest paying run is 3 and 50 competes for maxWin. A result of 0 in
// minComboForPayout means the row has no paying entry or is absent.
void computePayDerived(MachineDefinition& def, std::vector<std::string>& log) {
    Derived& d = def.derived;
    const auto& rows = def.winningCombos.winAmounts;
    const int icons = def.iconCount();
    d.maxWin = 0;
    d.minComboForPayout.assign(icons, 0);
    // Both bounds are needed: there may be fewer rows than icons, which only raises a notice, and
    // rows beyond the last icon are ignored.
    for (int i = 0; i < icons && i < static_cast<int>(rows.size()); ++i) {
        const auto& row = rows[i];
        for (std::size_t n = 0; n < row.size(); ++n) {
            const PayEntry& e = row[n];
            if (e.isNumber) d.maxWin = std::max(d.maxWin, e.amount);
            // An entry that is not a number also counts as the start of the payouts here, although
            // it adds nothing to maxWin.
            if (d.minComboForPayout[i] == 0 && (!e.isNumber || e.amount > 0))
                d.minComboForPayout[i] = static_cast<int>(n) + 1;
            if (!e.isNumber)
                log.push_back("winningcombos.json: winAmounts row " + std::to_string(i + 1) +
                              ", run " + std::to_string(n + 1) + " is \"" + e.shown +
                              "\", not a number; that run pays nothing");
        }
    }
}

// Decides which paylines may pay. It reads reelColumns and reelRows from the derived data, so
// finishDefinition has to fill those in first.
void checkPaylines(MachineDefinition& def, std::vector<std::string>& log) {
    const int columns = def.derived.reelColumns;
    const int cells = columns * def.derived.reelRows;
    for (std::size_t k = 0; k < def.winningCombos.paylines.size(); ++k) {
        Payline& line = def.winningCombos.paylines[k];
        const std::string name = "winningcombos.json: " + numbered("payline", k);
        // A payline that was not a list in the file arrives here with no positions, so this count
        // rejects it too.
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
            // Cells are numbered from 1 along each row. With 5 columns, cell 8 gives (8 - 1) % 5 =
            // 2, the third column, so it belongs at c = 2. A cell from another column is only
            // logged and the line stays valid.
            if ((position - 1) % columns != c)
                log.push_back(name + " names cell " + std::to_string(position) + " for column " +
                              std::to_string(c + 1) + ", which lies elsewhere");
        }
    }
}

// Only reports the unknown names and leaves them in the list; paylineColor makes the replacement
// when a colour is asked for.
void checkColours(const WinningCombos& combos, std::vector<std::string>& log) {
    for (std::size_t k = 0; k < combos.paylineColors.size(); ++k)
        if (!colors::isColorName(combos.paylineColors[k]))
            log.push_back("winningcombos.json: payline colour \"" + combos.paylineColors[k] +
                          "\" is not a colour name; blue-violet is drawn instead");
}

// Icon numbers start at 1, which leaves 0 to mean that no such icon exists. The == 0 tests make
// the first match win when several icons qualify. A wild that spreads does not count for
// fiveWildsIcon.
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

}  // namespace

// Builds a wild in code instead of reading it from a file. Its multiplier is a set 0, unlike the
// unset one that readSpecial leaves when the key is absent.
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
    m.reels = readReelTimings(jr::member(json, "reels"), log);
    m.payoutMode = jr::text(json, "payoutMode", "show");
    m.paylineStrokeWidth = jr::number(jr::member(json, "other"), "paylineStrokeWidth", 0);
    const Json& bets = jr::member(json, "betAmounts");
    for (const Json& v : jr::list(bets, "values")) {
        // Entries that are not numbers are dropped silently, unlike numbers of 0 or less, which
        // are logged. The values kept stay in file order, neither sorted nor stripped of
        // duplicates.
        if (!v.is_number()) continue;
        // A rung of 0 or less would spin for nothing or pay the player to spin.
        const double bet = v.get<double>();
        if (std::isfinite(bet) && bet > 0)
            m.betValues.push_back(bet);
        else
            log.push_back("machinedata.json: bet value " + v.dump() + " is not above 0; left out");
    }
    m.levelsNeededToNextBet = jr::number(bets, "levelsNeededToNextBet", 1);
    // Written as a negated test so that NaN is caught as well. A missing key already arrives as 1
    // and causes no message.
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
    // Looks at the member itself, because an empty list of paylines and a missing one look alike
    // in the loop below. Only the missing or mistyped one is logged.
    if (!jr::member(json, "paylines").is_array())
        log.push_back("winningcombos.json: no list of paylines");
    // A line that is not a list is still added, with no positions, so later paylines keep their
    // numbers and go on matching their colours. checkPaylines then marks it invalid.
    for (const Json& line : lines) {
        Payline p;
        if (line.is_array())
            for (const Json& position : line) p.positions.push_back(jr::wholeNumber(position, 0));
        w.paylines.push_back(std::move(p));
    }
    // A colour that is not a string is kept as its JSON text instead of being skipped, since
    // dropping it would shift the later colours onto the wrong paylines. checkColours then reports
    // it if it is not a colour name.
    for (const Json& colour : jr::list(json, "paylineColors"))
        w.paylineColors.push_back(colour.is_string() ? colour.get<std::string>() : colour.dump());
    std::size_t index = 0;
    for (const Json& row : jr::list(json, "winAmounts")) {
        std::vector<PayEntry> entries;
        if (row.is_array()) {
            for (const Json& value : row) entries.push_back(readPayEntry(value, index, log));
        } else {
            log.push_back("winningcombos.json: winAmounts row " + std::to_string(index + 1) +
                          " is not a list; that icon never pays");
        }
        // A bad row is added as an empty list, because the place of a row in winAmounts is what
        // ties it to its icon.
        w.winAmounts.push_back(std::move(entries));
        ++index;
    }
    return w;
}

// Small faults are repaired and logged, but a grid that cannot be built or a column that cannot be
// drawn refuses the whole file with nullopt. Icons have to be read before columns, since
// maxReelNumber defaults to the icon count and is limited by it.
std::optional<ReelData> parseReelData(const Json& json, std::vector<std::string>& log) {
    ReelData r;
    r.raw = json;
    const Json& data = jr::member(json, "data");
    r.data.reelLocationY = jr::number(data, "reelLocationY", 0);
    r.data.reelHeight = jr::number(data, "reelHeight", 0);
    r.data.reelWidth = jr::number(data, "reelWidth", 0);
    r.data.totalReelsTall = jr::wholeNumber(data, "totalReelsTall", 0);
    r.data.speed = jr::number(data, "speed", 0);
    r.data.bounceTime = clampLogged(jr::number(data, "bounceTime", 0), 0, kMaxBounceTimeMs,
                                    "reeldata.json: bounceTime", log);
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
        // With no icons the upper bound would be 0, below the lower bound of 1, which std::clamp
        // does not allow. The inner max prevents that, and such data is refused further down.
        column.maxReelNumber = std::clamp(wanted, 1, std::max(iconCount, 1));
        if (column.maxReelNumber != wanted)
            log.push_back("reeldata.json: " + numbered("column", c) + " maxReelNumber " +
                          std::to_string(wanted) + " taken as " +
                          std::to_string(column.maxReelNumber));
        r.reelData.push_back(column);
    }

    const int columnCount = static_cast<int>(r.reelData.size());
    // This has to come before the lines below: it keeps the row count from being 0 in the
    // division, and ensures that maxReelNumber does not exceed the number of icons in the weight
    // loop.
    if (iconCount == 0 || columnCount == 0 || columnCount > kMaxGridSide ||
        r.data.totalReelsTall < 1 || r.data.totalReelsTall > kMaxGridSide) {
        log.push_back("reeldata.json: needs reel icons, 1 to 50 columns and 1 to 50 rows");
        return std::nullopt;
    }
    // Reels that do not move never stop; one that moves more than a cell a frame skips cells.
    const double cell = r.data.reelHeight / r.data.totalReelsTall;
    // The limit leaves room for the free spin speed-up. If that factor were 2, a cell 100 high
    // would give floor(50) - 1 = 49. The outer max keeps the upper bound from falling below the
    // lower bound of 1 when cells are tiny.
    const double fastest = std::max(1.0, std::floor(cell / kFreeSpinReelSpeedUp) - 1);
    r.data.speed = clampLogged(r.data.speed, 1, fastest, "reeldata.json: speed", log);
    // Every column must leave a whole number to draw: a total weight of at least 2.
    for (std::size_t c = 0; c < r.reelData.size(); ++c) {
        // A column draws from the first maxReelNumber icons only, so only their odds count. The
        // sum is a long long because the number of icons has no limit here and each may weigh up
        // to kMaxIconWeight.
        long long total = 0;
        for (int i = 1; i <= r.reelData[c].maxReelNumber; ++i)
            total += r.reelIcons[static_cast<std::size_t>(i - 1)].odds;
        if (total < 2) {
            log.push_back("reeldata.json: " + numbered("column", c) + " has a total weight of " +
                          std::to_string(total) + "; at least 2 is needed to draw it");
            return std::nullopt;
        }
    }
    return r;
}

OddsData parseOddsData(const Json& json, int iconCount, int columns,
                       std::vector<std::string>& log) {
    OddsData o;
    o.raw = json;
    // Despite the name this is a fraction from 0 to 1: 0.25 is kept, while 25 is taken as 1 and
    // logged.
    o.forcedResultPercentage = clampLogged(jr::number(json, "forcedResultPercentage", 0), 0, 1,
                                           "odds.json: forcedResultPercentage", log);
    const Json& combos = jr::member(json, "forcedCombos");
    for (std::size_t k = 0; combos.is_array() && k < combos.size(); ++k) {
        const Json& combo = combos[k];
        std::vector<int> row;
        // A combo longer than the grid is accepted and its extra entries are ignored; a shorter
        // one is left out.
        bool ok = combo.is_array() && static_cast<int>(combo.size()) >= columns;
        for (int c = 0; ok && c < columns; ++c) {
            // An entry that gives no whole number falls back to 0, which is below the first icon
            // number and so fails the range test. The loop then stops and the partly filled row is
            // thrown away.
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
    // Shortages found here only add a notice; the load still reaches the ready stage. Icons
    // without a row have no pays, and paylines past the last colour get none from paylineColor.
    if (static_cast<int>(def.winningCombos.winAmounts.size()) < def.iconCount())
        notices.push_back("not enough values in winningcombos.json");
    computePayDerived(def, log);
    if (def.winningCombos.paylines.size() > def.winningCombos.paylineColors.size())
        notices.push_back("Not enuogh paylineColors in winningcombos.json");
    checkColours(def.winningCombos, log);

    Derived& d = def.derived;
    // The grid size comes from the reel data and has to be set before checkPaylines, which would
    // otherwise measure the lines against the wrong number of columns and cells.
    d.reelColumns = static_cast<int>(def.reelData.reelData.size());
    d.reelRows = def.reelData.data.totalReelsTall;
    d.cellHeight = d.reelRows > 0 ? def.reelData.data.reelHeight / d.reelRows : 0;
    checkPaylines(def, log);
    findSpecialIcons(def);
}

// Can be called on its own, before the rest of the machine is loaded; the result may then be
// passed to loadDefinition as fromStartup to spare a second read. A null log discards the
// messages.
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
    // The last part of the path becomes levelPath, so the folder must come without a trailing
    // separator, for which filename() is empty.
    def.levelPath = folder.filename().string();

    // Machine data passed in by the caller is used as it is. Messages from parsing it went to the
    // log of that earlier call and do not appear in load.log.
    if (!fromStartup) fromStartup = readMachineData(folder, &load.log);
    if (!fromStartup) {
        load.notices.push_back("machinedata.json MISSING");
        return load;
    }
    def.machineData = std::move(*fromStartup);

    // The stage is moved on before the file is tried, so each return below already carries the
    // right stage for its failure.
    load.stage = LoadStage::noWinningCombos;
    // Reading and parsing are separate steps here so that a missing file and a malformed one get
    // different notices. Text that does not parse becomes a null value, which fails the object
    // test like any other wrong type.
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
    // A file that exists but is refused by parseReelData ends in the same notice as a missing one;
    // load.log holds the actual reason.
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
    // Forced combos are checked against the icon and column counts, so the reel data must already
    // have been moved into def.
    def.oddsData = parseOddsData(*oddsJson, def.iconCount(),
                                 static_cast<int>(def.reelData.reelData.size()), load.log);

    finishDefinition(def, load.notices, load.log);
    load.stage = LoadStage::ready;
    return load;
}

// k counts from 1, like the payline numbers in the log. Out of range gives nullopt, so the caller
// can tell a payline without a colour from one with an unknown name, which gets blueviolet as
// checkColours announced.
std::optional<colors::Rgb> paylineColor(const WinningCombos& combos, int k) {
    if (k < 1 || k > static_cast<int>(combos.paylineColors.size())) return std::nullopt;
    const std::string& name = combos.paylineColors[k - 1];
    return colors::newColor(colors::isColorName(name) ? name : "blueviolet");
}

}  // namespace game::core
