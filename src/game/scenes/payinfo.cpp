/*
 * Shows what the current machine's icons pay at the player's bet, with the rules of its special
 * icons and the stated return. Creation loads the machine's data, and the table is built only when
 * reels, combos and machine data are all present; the close button and back key are added either
 * way. The build collects icons and texts in one detached group, plain icons downwards from zero
 * and special ones upwards, then measures, scales and places that group inside a scroll view. The
 * helper functions at the top produce the texts and touch no display objects. The ad banner is
 * hidden on creation and shown again once the scene is gone.
 */
#include "game/scenes/payinfo.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/scenes/scene_manager.h"
#include "engine/widgets/scroll_view.h"
#include "game/minigames/launch.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/fit_image.h"
#include "game/utilities/number_format.h"
#include "game/utilities/records.h"

namespace game::scenes {

namespace payinfo {

namespace {

// A missing file, a failed read and JSON that isn't an object all end as nullopt, so callers need
// only one test.
std::optional<Json> readMachineFile(engine::App& app, const std::string& levelPath,
                                    const std::string& file) {
    auto path = app.files().resourcePath("machines/" + levelPath + "/" + file);
    if (!path) return std::nullopt;
    auto json = engine::readJsonFile(*path);
    if (!json || !json->is_object()) return std::nullopt;
    return Json(std::move(*json));
}

// The search resumes after the inserted text, so a replacement that contains the searched text
// isn't replaced again. The searched text must not be empty, or the loop would find a match at
// every step and not end.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

PayData loadPayData(engine::App& app, const std::string& levelPath, const Json* machineData) {
    PayData data;
    std::vector<std::string> log;
    if (auto combos = readMachineFile(app, levelPath, "winningcombos.json"))
        data.combos = core::parseWinningCombos(*combos, log);
    if (auto reels = readMachineFile(app, levelPath, "reeldata.json"))
        data.reels = core::parseReelData(*reels, log);
    // Machine data handed in by the caller wins over the file, which is read only when the pointer
    // is null or doesn't hold an object. The value is copied, so the caller's data stays
    // untouched.
    std::optional<Json> machine = machineData && machineData->is_object()
                                      ? std::optional<Json>(*machineData)
                                      : readMachineFile(app, levelPath, "machinedata.json");
    if (machine) data.machine = core::parseMachineData(*machine, log);
    if (auto report = readMachineFile(app, levelPath, "oddsreport.json")) data.oddsReport = *report;
    return data;
}

// Entry 0 is a run of one, so the run length is the index plus one. Amounts {0, 0, 5, 20, 100} at
// a bet of 2 give x5 with 200, x4 with 40 and x3 with 10; the two zeros give no line.
std::vector<std::string> payoutLines(const std::vector<core::PayEntry>& runs, double bet) {
    std::vector<std::string> lines;
    // Counting the run length rather than the index lets the unsigned counter stop at 0 without
    // wrapping round. An empty list skips the loop.
    for (size_t run = runs.size(); run >= 1; --run) {
        const core::PayEntry& entry = runs[run - 1];
        // Written as a negated comparison so that NaN is left out too.
        if (!entry.isNumber || !(entry.amount > 0)) continue;
        std::string line(1, 'x');
        line.append(std::to_string(run))
            .append(" -  ")
            .append(utility::numberText(entry.amount * bet));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string ruleText(std::string text, int scatterIconsNeeded, double freeSpinsFromScatters) {
    replaceAll(text, "SCATTER_ICONS_NEEDED", std::to_string(scatterIconsNeeded));
    replaceAll(text, "SCATTER_FREE_SPINS", utility::numberText(freeSpinsFromScatters));
    return text;
}

// Adds a part that scales with the bet to a part from minigame prizes, which are fixed amounts and
// so weigh less at higher bets. With parts 0.9, 0.01, 0 and 2 at level 10, the prize is 20: a bet
// of 5 gives 0.9 + 0.01 * 20 / 5 = 0.94, a bet of 50 gives 0.904.
std::optional<double> returnAt(const Json& report, double bet, double level) {
    // The bet is a divisor below, so zero and negative bets are refused; the negated tests also
    // catch NaN.
    if (!report.is_object() || !(bet > 0) || !(level >= 1)) return std::nullopt;
    double parts[4];
    // The order is tied to the formula below, which picks the parts by index. One missing or
    // non-numeric key makes the whole result absent.
    const char* const keys[] = {"betProportional", "minigamesPerSpin", "minigamePerLevelFactor",
                                "minigamePerLevel"};
    for (int i = 0; i < 4; ++i) {
        auto it = report.find(keys[i]);
        if (it == report.end() || !it->is_number()) return std::nullopt;
        parts[i] = it->get<double>();
    }
    const double prize = parts[2] * minigames::levelFactor(level) + parts[3] * level;
    return parts[0] + parts[1] * prize / bet;
}

std::string returnLine(const Json& report, double, double) {
    if (!report.is_object()) return {};
    auto rtp = report.find("rtp");
    if (rtp == report.end() || !rtp->is_number()) return {};
    // What a player needs: the return at the bet it is stated for, and why it differs at other
    // bets. The per-bet table and the simulation's figures belong to the odds report.
    char text[96];
    std::snprintf(text, sizeof text, "Theoretical return %.1f %%", rtp->get<double>() * 100);
    std::string line = text;
    auto topBet = report.find("rtpBet");
    if (topBet != report.end() && topBet->is_number() && topBet->get<double>() > 0)
        line += " at a bet of " + utility::comma_value(topBet->get<double>());
    return line + ".\nBonus games pay fixed prizes that grow with your level.";
}

}  // namespace payinfo

namespace {

constexpr float kCell = 100;
constexpr float kColumnWidth = 720 / 3;  // 240
constexpr float kRowHeight = 110;
constexpr float kLineGap = 30;
constexpr float kTop = 140, kBottom = 1150;  // the band the table is centred in
// The lower limit for shrinking the table; below it the text stays this size and the list scrolls.
constexpr float kSmallest = 0.72f;
const engine::Color kYellow = engine::Color::hex(0xFFE25A);
const engine::Color kLavender = engine::Color::hex(0xC9B8FF);

}  // namespace

void PayInfoScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    // Paired with the show message in hide.
    link_.dispatch("adListener", "hide", Json{{"adType", "banner"}});
    auto bg = d.newImageRect(&view(), "images/pay-screens/bg.png", engine::kContentWidth,
                             engine::kContentHeight);
    bg->setAnchor(0, 0);
    bg->onTouch([](const engine::TouchEvent&) { return true; });

    const payinfo::PayData data = payinfo::loadPayData(
        app(), link_.levelPath, link_.machineData());
    if (!data.reels) utility::print("reelData JSON is MISSING");
    if (!data.combos) utility::print("winningCombos JSON is MISSING");
    if (!data.machine) utility::print("machineData JSON is MISSING");
    // build dereferences all three without checking, so this test is its precondition. The odds
    // report isn't part of it, since its absence only drops the return line.
    if (data.reels && data.combos && data.machine) build(data);

    // The way out stays whatever the data: a screen without it would trap the player.
    kit::closeButton(app().display(), &view(), engine::kContentWidth - 62, 62, [this] { close(); });
    keep(kit::backKey(app(), [this] { close(); }));
}

void PayInfoScene::build(const payinfo::PayData& data) {
    engine::Display& d = app().display();
    built_ = true;
    kit::heading(d, &view(), "PAY TABLE", 360, 78, 72);
    const core::ReelData& reels = *data.reels;
    const core::WinningCombos& combos = *data.combos;
    const double bet = link_.store().betAmount.toDouble();
    auto sheet = d.loadSpriteSheet("machines/" + link_.levelPath + "/images/reels/reels.json",
                                   "machines/" + link_.levelPath + "/images/reels/reels.png");

    // Starts without a parent so it can be filled and measured before it goes into the scroll
    // view. The two lambdas below capture this variable by reference, and the special icons rely
    // on that.
    auto block = d.newGroup(nullptr);
    auto picture = [&](int icon, float left, float top) -> float {
        auto frame = sheet->frameIndex(std::to_string(icon));
        if (!frame) return kCell;  // no picture; the lines keep their place
        auto image = d.newImage(block.get(), sheet, *frame);
        utility::fitImage(*image, kCell, kCell, true);
        image->setAnchor(0, 0);
        // Centres the fitted picture across its cell: a shown width of 60 in the cell of 100 moves
        // it 20 to the right. The scaled width is only known after the fit.
        image->setPosition(left + (kCell - image->width * image->xScale) / 2, top);
        return kCell;
    };
    // Returns the y where a further line would start: three lines from top 0 stand at 10, 40 and
    // 70, and the result is 100. With no lines it is top + 10.
    auto lines = [&](const std::vector<std::string>& texts, float left, float top) {
        float y = top + 10;
        for (const std::string& text : texts) {
            auto line =
                d.newText(block.get(), {.text = text, .font = kit::font(1), .fontSize = 28});
            line->setAnchor(0, 0);
            line->setPosition(left, y);
            line->setFillColor(kYellow);
            y += kLineGap;
        }
        return y;
    };

    // The two lists may differ in length, and the grid loop indexes both, so it stops at the
    // shorter one. Icon numbers count from 1, list indexes from 0.
    const int icons = std::min<int>(static_cast<int>(combos.winAmounts.size()),
                                    static_cast<int>(reels.reelIcons.size()));
    // Plain icons in the grid, each at the place its number gives.
    for (int i = 1; i <= icons; ++i) {
        // A special icon leaves its grid place empty, as the place comes from the number. Icon 5
        // stands in column 1 of row 1, at (240, 110), whatever comes before it.
        if (reels.reelIcons[static_cast<size_t>(i - 1)].special) continue;
        const float left = static_cast<float>((i - 1) % 3) * kColumnWidth;
        const float top = static_cast<float>((i - 1) / 3) * kRowHeight;
        picture(i, left, top);
        const auto texts = payinfo::payoutLines(combos.winAmounts[static_cast<size_t>(i - 1)], bet);
        lines(texts, left + kCell + 6, top);
        shown_.push_back(texts);
    }
    // Special icons stacked upwards above the grid, each block as tall as it needs.
    const auto& timing = data.machine->reels;
    float above = 0;
    for (int i = 1; i <= static_cast<int>(reels.reelIcons.size()); ++i) {
        const auto& special = reels.reelIcons[static_cast<size_t>(i - 1)].special;
        if (!special) continue;
        // This loop runs over all reel icons, including those past the end of the payout list,
        // which get no lines.
        const std::vector<std::string> texts =
            i <= icons ? payinfo::payoutLines(combos.winAmounts[static_cast<size_t>(i - 1)], bet)
                       : std::vector<std::string>{};
        auto part = d.newGroup(block.get());
        auto saved = block;
        // Points the shared variable at this icon's own group, so that picture and lines draw into
        // it from its local origin. It must be set back before the next icon, or groups would
        // nest.
        block = part;
        picture(i, 0, 0);
        float bottom = lines(texts, kCell + 12, 0);
        if (!special->text.empty()) {
            auto rule = d.newText(
                part.get(), {.text = payinfo::ruleText(special->text, timing.scatterIconsNeeded,
                                                       timing.freeSpinsFromScatters),
                             .font = kit::font(1),
                             .fontSize = 26,
                             .wrapWidth = 550});
            rule->setAnchor(0, 0);
            // With no payout lines the rule starts near the top of the picture; otherwise it
            // follows the last line. The top-left anchor makes y plus height the lower edge, which
            // counts the wrapped lines.
            rule->setPosition(kCell + 12, texts.empty() ? 12 : bottom + 4);
            rule->setFillColor(engine::Color::hex(0xF2ECFF));
            bottom = rule->y + rule->height;
        }
        block = saved;
        // A block is at least as tall as its picture plus 12. Two icons with three payout lines
        // and no rule need 114 each, so the first group goes to y -114 and the second to -228,
        // above the grid's start at 0.
        const float height = std::max(kCell + 12, bottom + 14);
        above += height;
        part->y = -above;
        shown_.push_back(texts);
    }

    // Centred as one block; a table taller than the screen scrolls.
    const engine::RectF box = block->localBounds();
    const float room = kBottom - kTop;
    list_ = engine::ScrollView::create(
        app(), &view(), {.x = 0, .y = kTop, .width = engine::kContentWidth, .height = room});
    list_->content().insert(block);
    // A table a little too tall is drawn smaller; a much taller one scrolls.
    const float scale = std::clamp(
        std::min((room - 10) / box.h, (engine::kContentWidth - 40) / box.w), kSmallest, 1.0f);
    block->setScale(scale);
    const float shownW = box.w * scale, shownH = box.h * scale;
    block->x = (engine::kContentWidth - shownW) / 2 - box.x * scale;
    // Special icons give the box a negative y, so it is subtracted to bring the top edge into
    // view. A table 700 high at scale 1 with its top at -228 gets y 155 + 228 = 383. One that
    // scrolls starts 10 below the top instead.
    block->y = shownH <= room ? (room - shownH) / 2 - box.y * scale : 10 - box.y * scale;
    // The extra 20 leaves 10 above and 10 below a scrolling table.
    list_->setContentSize(engine::kContentWidth, std::max(room, shownH + 20));

    auto next = d.newImage(&view(), "images/myprofile/next-button.png", engine::kContentWidth - 70,
                           engine::kContentHeight - 70);
    next->name = "nextButton";
    next->onTap([this](const engine::TapEvent&) {
        link_.show(kPaylinesScene, false, {});
        return true;
    });
    const std::string measured =
        payinfo::returnLine(data.oddsReport, bet, static_cast<double>(link_.store().level));
    if (!measured.empty()) {
        // Left of the next button with a clear gap, so the lines never run under it.
        auto line = d.newText(&view(), {.text = measured,
                                        .font = kit::font(1),
                                        .fontSize = 19,
                                        .wrapWidth = 500,
                                        .align = engine::TextAlign::center,
                                        .x = 310,
                                        .y = engine::kContentHeight - 72});
        line->name = "returnLine";
        line->setFillColor(kLavender);
    }
}

void PayInfoScene::close() {
    // Hides the overlay only while this scene is the one showing, so a late call can't close
    // another screen.
    if (app().scenes().overlay() == this) app().scenes().hideOverlay();
}

void PayInfoScene::hide(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::did)
        link_.dispatch("adListener", "show", Json{{"adType", "banner"}});
}

}  // namespace game::scenes
