/*
 * Draws one timeframe of the leaderboard as a modal panel: a bar with the player's rank, avatar
 * and credits, a row of tabs, and a scrolling list. create builds the parts in a fixed order, then
 * listens for "updateResults" events, whose value goes to showResult. That method either reports
 * an error or rebuilds the rows from the data. A tab does not switch the category in place; it
 * asks the network client to show the other timeframe. In debug mode a tap on a row's avatar leads
 * through a score lookup to a delete dialog. The closing_ flag stops late results, the timeout and
 * a second close from acting on a scene that is going away.
 */
#include "game/scenes/leaderboard.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/sprite_sheet.h"
#include "engine/display/text.h"
#include "engine/events/event_bus.h"
#include "engine/files/files.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/networkcalls.h"
#include "game/utilities/number_format.h"
#include "game/utilities/toast.h"

namespace game::scenes {

namespace {

using L = LeaderboardLayout;
using Json = nlohmann::json;

constexpr const char* kFont = "Arial Rounded MT Bold";
constexpr const char* kAvatarSheet = "images/myprofile/avatars/avatars.json";

// The board's panel is the game's indigo one; the top bar keeps its blue (sapphire fading to
// the night), the chosen tab is sapphire, the player's own row emerald.
const engine::Color kBlueTop = engine::Color::hex(0x2F6BFF);
const engine::Color kBlueBottom = engine::Color::hex(0x241070);
const engine::Color kTabOn = engine::Color::hex(0x2F6BFF);
const engine::Color kTabOff = engine::Color::hex(0x2A1C6E);
const engine::Color kPaleGrey = engine::Color{0.79f, 0.72f, 1.0f, 0.10f};
const engine::Color kPaleGreen = engine::Color::hex(0x26D07C, 0.30f);
const engine::Color kInk = engine::Color::hex(0xFFF3D6);
const engine::Color kScore = engine::Color::hex(0xFFD86A);
// With the 612 by 1088 panel at (54, 96), this puts the bar's left edge at 80 and its top at 122.
// The bar, tabs, list bottom and row widths all subtract it, so changing it moves them together.
constexpr float kInset = 26;  // the panel's gold frame and its rounded corners
// Counted from buildList. A result or an error that arrives earlier clears waiting_, which turns
// the timeout into a no-op.
constexpr double kNoAnswerMs = 6000;
constexpr const char* kOfflineCard = "No internet connection";

// Server fields may be strings, numbers or booleans, so each becomes text here. Null, arrays and
// objects give an empty string, which callers use as "missing": a null username ends up as "No
// Name".
std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return utility::numberText(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return {};
}

// Accepts a number or a string holding one, so 12 and "12" give the same rank. Other types give
// nullopt, and the caller then leaves the rank alone.
std::optional<double> numberOf(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return utility::parseNumber(value.get<std::string>());
    return std::nullopt;
}

// Numeric scores are formatted the same way whether they came as 12500 or "12500". Text that does
// not parse as a number is shown as it came instead of being dropped.
std::string scoreText(const Json& value) {
    if (const auto n = numberOf(value)) return utility::comma_value(utility::numberText(*n));
    return textOf(value);
}

}  // namespace

// Missing or malformed machine data gives an empty list, never an error. buildTabs then draws no
// tabs and buildList moves the list up into their place.
std::vector<std::string> leaderboardTitles() {
    std::vector<std::string> titles;
    const auto& data = globals().machineData;
    if (!data || !data->is_object()) return titles;
    auto found = data->find("leaderboardButtons");
    if (found == data->end() || !found->is_array()) return titles;
    // Entries that are not strings are skipped one by one, so a bad entry costs one tab and not
    // the whole row.
    for (const auto& title : *found)
        if (title.is_string()) titles.push_back(title.get<std::string>());
    return titles;
}

std::unique_ptr<engine::Scene> makeLeaderboardScene() {
    return std::make_unique<LeaderboardScene>();
}

void registerLeaderboardScene(engine::App& app) {
    app.scenes().registerScene(kLeaderboardScene, makeLeaderboardScene);
}

// The order matters. The avatar sheet must be loaded before buildTopBar asks for the player's
// picture, and the tabs must exist before buildList, which reads tabs_ to find where the list
// starts. The listener comes last, so showResult finds the rank text and the list group already
// built.
void LeaderboardScene::create(const engine::SceneParams& params) {
    category_ = params.value<std::string>("category", "alltime");
    engine::Display& d = app().display();
    avatars_ = d.loadSpriteSheet(kAvatarSheet);

    // The shade goes in first so that it lies behind the panel and everything built after it.
    auto shade = d.newRect(&view(), 360, 640, 720, 1280);
    shade->fill = engine::Color{0, 0, 0, 1};
    shade->alpha = 0.7f;
    kit::panel(d, &view(), globals().levelPath.empty() ? "ostrel" : globals().levelPath, 360, 640,
               L::kPanelW, L::kPanelH);

    buildTopBar();
    buildTabs();
    buildList();

    keep(app().events().addListener("leaderboardListener", [this](const engine::AppEvent& e) {
        // Once closing_ is set, results are dropped: the scene still exists for a moment, but new
        // rows would be built only to be thrown away.
        if (e.intent != "updateResults" || closing_) return engine::AppEventAnswer{};
        // A result for another timeframe belongs to a tab no longer shown.
        if (e.params.contains("timeframe") && e.params["timeframe"].is_string() &&
            e.params["timeframe"].get<std::string>() != category_)
            return engine::AppEventAnswer{};
        // A result that names no timeframe gets this far and is taken as meant for the shown
        // category.
        if (e.params.contains("value")) showResult(e.params["value"]);
        return engine::AppEventAnswer{};
    }));
    keep(app().input().addKeyListener([this](const engine::KeyEvent& key) {
        // The press is claimed as well as the release, but only the release closes the board, so
        // one push of the key does one thing.
        if (!key.isBack) return false;
        if (key.phase == engine::KeyPhase::up) close();
        return true;
    }));
}

// Covers a hide that did not start in close(), such as another scene taking over, so the listener
// and the timeout go quiet in that case too.
void LeaderboardScene::hide(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::will) closing_ = true;
}

void LeaderboardScene::buildTopBar() {
    engine::Display& d = app().display();
    // With the present layout the bar runs from y 122 to 296, exactly kPanelY + kBarH, and its
    // centre is 209. The tabs and the list measure from that same sum, so the bar cannot grow
    // downwards on its own.
    const float cx = 360, top = L::kPanelY + kInset, barH = L::kBarH - kInset;
    const float barCy = top + barH / 2, barW = L::kPanelW - 2 * kInset;
    auto bar = d.newRoundedRect(&view(), cx, barCy, barW, barH, 20);
    bar->fill = engine::LinearGradient{kBlueTop, kBlueBottom, 90};
    // Square lower corners: the tabs start right below, under a gold rule.
    auto barFoot = d.newRect(&view(), cx, top + barH - 15, barW, 30);
    barFoot->fill = engine::LinearGradient{engine::Color::hex(0x2A1C86), kBlueBottom, 90};
    auto rule = d.newRect(&view(), cx, top + barH, barW, 4);
    rule->fill = engine::LinearGradient{kit::kGoldLight, kit::kGoldShade, 90};
    auto shine = d.newRoundedRect(&view(), cx, top + 26, barW - 30, 36, 16);
    // A gloss that fades downwards, not a flat pane with a hard lower edge.
    shine->fill = engine::LinearGradient{engine::Color::rgb(1, 1, 1, 0.16f),
                                         engine::Color::rgb(1, 1, 1, 0), 90};
    shine->isDecoration = true;

    const Globals& g = globals();
    auto ring = d.newCircle(&view(), cx, barCy, 66);
    ring->fill = engine::LinearGradient{kit::kGoldLight, kit::kGoldShade, 90};
    ring->setStrokeColor(kit::kOutline);
    ring->strokeWidth = 3;
    auto well = d.newCircle(&view(), cx, barCy, 59);
    well->fill = engine::RadialGradient{engine::Color::hex(0x6A3FE0), kit::kIndigo};
    // The ring, the well and the picture share one centre and shrink from 66 to 59 to 56 in
    // radius, which leaves a gold rim and a thin dark gap. They must be created in this order, as
    // later shapes cover earlier ones.
    ownAvatar_ = avatarImage(&view(), g.storeTable.avatar, cx, barCy, 112);
    ownAvatar_->onTap([this](const engine::TapEvent&) {
        if (app().scenes().hasScene("scenes/myprofile")) {
            engine::SceneOptions options;
            options.isModal = true;
            app().scenes().showOverlay("scenes/myprofile", std::move(options));
        }
        return true;
    });

    const float sideX = 135;  // the two groups' centres, from the bar's ends
    rankGroup_ = d.newGroup(&view());
    auto rankTitle = d.newText(rankGroup_.get(), {.text = "Your Rank",
                                                  .font = kFont,
                                                  .fontSize = 26,
                                                  .x = L::kPanelX + sideX,
                                                  .y = barCy - 28});
    rankTitle->setFillColor(kit::kLavender);
    // The last known rank is filled in ahead of time, but the group stays hidden until a result
    // brings usersRank. rankText() can therefore return a value while rankShown() is false. The
    // empty check is needed because back() on an empty vector is undefined.
    const auto& history = g.storeTable.stats.rankHistory;
    rankValue_ = d.newText(rankGroup_.get(),
                           {.text = history.empty() ? "" : utility::comma_value(history.back()),
                            .font = kit::font(2),
                            .fontSize = 54,
                            .x = L::kPanelX + sideX,
                            .y = barCy + 20});
    rankValue_->setFillColor(kit::kGoldLight);
    rankGroup_->isVisible = false;

    auto credits = d.newGroup(&view());
    auto creditsTitle = d.newText(credits.get(), {.text = "Credits",
                                                  .font = kFont,
                                                  .fontSize = 26,
                                                  .x = L::kPanelX + L::kPanelW - sideX,
                                                  .y = barCy - 28});
    creditsTitle->setFillColor(kit::kLavender);
    auto amount = d.newText(credits.get(), {.text = utility::comma_value(g.storeTable.credits.text()),
                                            .font = kit::font(2),
                                            .fontSize = 50,
                                            .x = L::kPanelX + L::kPanelW - sideX,
                                            .y = barCy + 20});
    amount->setFillColor(kit::kGoldLight);
    // The amount is centred at x 531, so 170 units of width reach from 446 to 616. That keeps a
    // large balance clear of the avatar ring, which ends at 426, and of the bar's end at 640.
    kit::fitText(*amount, 170, 60);

    // Added after the bar and the credits so that the button is drawn above them where they meet
    // at the panel's corner.
    auto closeGroup = d.newGroup(&view());
    const engine::Vec2 spot = kit::closeSpot(360, 640, L::kPanelW, L::kPanelH);
    kit::closeButton(d, closeGroup.get(), spot.x, spot.y, [this] { this->close(); });
    closeButton_ = closeGroup;
}

void LeaderboardScene::buildTabs() {
    const auto titles = leaderboardTitles();
    // A single timeframe leaves nothing to switch to. The test also keeps the width calculation
    // below from dividing by zero when there are no titles.
    if (titles.size() <= 1) return;
    engine::Display& d = app().display();
    // The tabs share the width left after the gaps. With four titles that is (540 - 3 * 8) / 4 =
    // 129 units each, and their centres fall at 154.5, 291.5 and so on, 137 apart.
    const float gap = 8, left = L::kPanelX + kInset + 10, width = L::kPanelW - 2 * kInset - 20;
    const float tabW =
        (width - gap * static_cast<float>(titles.size() - 1)) / static_cast<float>(titles.size());
    const float y = L::kPanelY + L::kBarH + 12 + (L::kTabH - 12) / 2;
    for (size_t i = 0; i < titles.size(); ++i) {
        const std::string timeframe = networkcalls::timeframeOf(titles[i]);
        auto tab = d.newGroup(&view());
        // The highlight is settled once, here: category_ is set in create and nowhere else, so a
        // tab lights up only when the scene is built for its timeframe. The comparison uses the
        // converted timeframe, not the title the player reads.
        const bool on = timeframe == category_;
        auto box =
            d.newRoundedRect(tab.get(), left + tabW / 2 + static_cast<float>(i) * (tabW + gap), y,
                             tabW, L::kTabH - 20, 18);
        box->fill = on ? engine::LinearGradient{engine::Color::hex(0x5A8CFF), kTabOn, 90}
                       : engine::LinearGradient{engine::Color::hex(0x3A2A86), kTabOff, 90};
        box->setStrokeColor(on ? kit::kGold : engine::Color{0.79f, 0.72f, 1.0f, 0.3f});
        // The tab box is 20 units lower than kTabH and is centred 12 units down, so it covers y
        // 312 to 368 and leaves a margin to the gold rule above and the list below.
        box->strokeWidth = on ? 3 : 1.5f;
        auto label =
            d.newText(tab.get(),
                      {.text = titles[i], .font = kFont, .fontSize = 26, .x = box->x, .y = box->y});
        label->setFillColor(on ? engine::Color{1, 1, 1, 1} : kit::kLavender);
        kit::fitText(*label, tabW - 16, L::kTabH - 24);
        tab->name = timeframe;
        // The timeframe is captured by value because the loop variable is gone by the time of the
        // tap. Without a network client the tap is still claimed but does nothing.
        box->onTap([this, timeframe](const engine::TapEvent&) {
            if (auto* calls = networkcalls::client()) calls->showLeaderboards(timeframe, false);
            return true;
        });
        tabs_.push_back(tab);
    }
}

void LeaderboardScene::buildList() {
    engine::Display& d = app().display();
    // With tabs the list starts at 372 and is 780 high; without them it starts at 304 and is 848
    // high. Both values are kept because scrolling, the state cards and the debug taps measure
    // from them.
    listTop_ = L::kPanelY + L::kBarH + (tabs_.empty() ? 8 : L::kTabH);
    listHeight_ = L::kPanelY + L::kPanelH - kInset - 6 - listTop_;
    // Rows hang inside this container, so their coordinates count from the panel's left edge and
    // the list's top, not from the screen.
    auto clip = d.newContainer(&view(), L::kPanelW, listHeight_);
    clip->setPosition(L::kPanelX, listTop_);
    // Until a result comes, the list says it is on its way; without network none may come.
    const auto* calls = networkcalls::client();
    // A missing client is not treated as being offline: it falls through to the loading card, and
    // the timeout below replaces that later.
    if (calls && !calls->hasNetwork())
        waiting_ = kit::stateCard(d, &view(), 360, listTop_ + 200, 480, "!", kOfflineCard,
                                  "Connect, then tap a tab to try again.", kit::kRuby);
    else
        waiting_ = kit::stateCard(d, &view(), 360, listTop_ + 200, 460, "...",
                                  "Loading the leaderboard", "", kit::kSapphire);
    // No answer at all (offline, or the request was lost): say so rather than wait forever.
    after(kNoAnswerMs, [this] {
        // An empty waiting_ means that a result or an error has already been shown, so the late
        // timer must not put a failure card over it.
        if (!waiting_ || closing_) return;
        // Offline, the card already says why nothing comes.
        if (const auto* c = networkcalls::client(); c && !c->hasNetwork()) return;
        // The old card has to leave the display before the pointer is overwritten; after that
        // nothing here could reach it to remove it.
        waiting_->removeSelf();
        waiting_ = kit::stateCard(app().display(), &view(), 360, listTop_ + 200, 480, "!",
                                  "The leaderboard could not be loaded",
                                  "Check your connection, then tap a tab to try again.",
                                  kit::kRuby);
    });
    // Takes the drags that scroll the list (it has no background of its own to show).
    auto grip = d.newRect(clip.get(), L::kPanelW / 2, listHeight_ / 2, L::kPanelW, listHeight_);
    grip->fill = engine::Paint::none();
    grip->isHitTestable = true;
    // Created after the grip so that the rows lie above it. Scrolling moves only this group's y,
    // from 0 at the top into negative values further down.
    listContent_ = d.newGroup(clip.get());
    // A drag of more than a few units scrolls; a shorter touch stays a tap on what it hit.
    auto startOffset = std::make_shared<float>(0);
    // Both drag values live on the heap because the handler runs long after buildList has
    // returned, and they must last from one touch event to the next.
    auto dragging = std::make_shared<bool>(false);
    grip->onTouch([this, startOffset, dragging](const engine::TouchEvent& t) {
        if (t.phase == engine::TouchPhase::began) {
            *startOffset = scrollOffset();
            *dragging = false;
        } else if (t.phase == engine::TouchPhase::moved) {
            // The limit applies only to starting a drag. Once begun, the finger may come back
            // within 12 units and the list still follows it. The offset counts from yStart, so the
            // list moves by the full distance when the limit is crossed.
            if (!*dragging && std::abs(t.y - t.yStart) > 12) {
                *dragging = true;
                // The grip takes the focus for this touch id only when scrolling really starts,
                // and the end of the drag gives it back under the same id. Each of the two calls
                // needs the other.
                app().input().setFocus(t.target ? t.target->shared_from_this() : nullptr, t.id);
            }
            if (*dragging) scrollTo(*startOffset + (t.y - t.yStart));
        } else if (*dragging) {
            *dragging = false;
            app().input().setFocus(nullptr, t.id);
        }
        return true;
    });
}

float LeaderboardScene::scrollOffset() const {
    return listContent_ ? listContent_->y : 0;
}

// Keeps the list from leaving its window at either end. Twenty rows are 2000 units high, so in a
// 780-unit window the offset stays between -1220 and 0. Five rows fit whole, lowest becomes 0 and
// the list does not move.
void LeaderboardScene::scrollTo(float offset) {
    if (!listContent_) return;
    const float contentH = static_cast<float>(rows_.size()) * L::kRowH;
    const float lowest = std::min(0.0f, listHeight_ - contentH);
    listContent_->y = std::clamp(offset, lowest, 0.0f);
}

// Returns an empty string before create has built the text, so it can be called at any time.
std::string LeaderboardScene::rankText() const {
    return rankValue_ ? rankValue_->text() : std::string();
}

bool LeaderboardScene::rankShown() const {
    return rankGroup_ && rankGroup_->isVisible;
}

std::shared_ptr<engine::DisplayObject> LeaderboardScene::avatarImage(engine::Group* parent,
                                                                     const Json& name, float x,
                                                                     float y, float size) {
    engine::Display& d = app().display();
    // There are three steps: the named frame, then frame "0", then a plain circle when the sheet
    // failed to load or lacks "0" as well. Callers always get an object and may position it or
    // attach a tap without a null check.
    std::string frame = textOf(name);
    // An avatar the sheet does not hold shows the default picture.
    if (!avatars_ || !avatars_->frameIndex(frame)) frame = "0";
    std::shared_ptr<engine::DisplayObject> image;
    if (avatars_ && avatars_->frameIndex(frame)) {
        auto picture = d.newImageRect(parent, avatars_, *avatars_->frameIndex(frame), size, size);
        image = picture;
    } else {
        auto circle = d.newCircle(parent, x, y, size / 2);
        circle->fill = kTabOff;
        image = circle;
    }
    // The image branch creates the picture without a position, so it is placed here. For the
    // circle this repeats the same coordinates.
    image->setPosition(x, y);
    return image;
}

// Errors are handled before data, so a result that carries both shows only the error and leaves
// the present rows standing. Anything without "leaderboards" is ignored, and the waiting card then
// stays for a later result or the timeout.
void LeaderboardScene::showResult(const Json& result) {
    if (!result.is_object()) return;
    engine::Display& d = app().display();
    if (result.contains("error")) {
        const std::string text = textOf(result["error"]);
        errors_.push_back(text);
        if (waiting_) waiting_->removeSelf();
        waiting_.reset();
        if (errors_.size() == 1 && rows_.empty()) {
            // The first error on an empty board gets the whole card: a ruby medallion, the
            // text, and what the player can do about it.
            kit::stateCard(d, &view(), 360, listTop_ + 200, 480, "!", text,
                                       "Check your connection, then tap a tab to try again.",
                                       kit::kRuby);
            return;
        }
        auto line = d.newText(
            &view(), {.text = text,
                      .font = kFont,
                      .fontSize = 28,
                      .wrapWidth = L::kPanelW - 80,
                      .align = engine::TextAlign::center,
                      .x = 360,
                      .y = listTop_ + (rows_.empty() ? 400 : 40) +
                           40 * static_cast<float>(errors_.size() - 1)});
        line->setFillColor(engine::Color::hex(0xFF8A9A));
        return;
    }
    if (!result.contains("leaderboards")) return;
    if (waiting_) waiting_->removeSelf();
    waiting_.reset();

    Globals& g = globals();
    if (result.contains("usersRank")) {
        // A rank that is not a number leaves the group hidden and the stored rank unchanged, but
        // the rows are still built.
        if (const auto rank = numberOf(result["usersRank"])) {
            rankValue_->setText(utility::comma_value(utility::numberText(*rank)));
            rankGroup_->isVisible = true;
            // Only the all-time rank is stored; a daily or weekly one would overwrite it with a
            // position from another ranking. The finite check comes before the cast because
            // converting NaN or infinity to an integer is undefined.
            if (category_ == "alltime" && std::isfinite(*rank)) {
                g.storeTable.stats.currentRank = static_cast<int64_t>(*rank);
                g.saves.saveAt(SaveOccasion::playerChange);
            }
        }
    }

    // The groups belong to listContent_, which outlives a result, so clearing rows_ alone would
    // leave the old rows drawn under the new ones.
    for (auto& row : rows_)
        if (row.group) row.group->removeSelf();
    rows_.clear();
    const Json& board = result["leaderboards"];
    // This has to be a named variable. Both sides of the choice below are then existing objects,
    // so entries refers to one of them without copying the whole board.
    const Json empty = Json::array();
    const Json& entries = board.is_object() && board.contains("leaderboardData") &&
                                  board["leaderboardData"].is_array()
                              ? board["leaderboardData"]
                              : empty;
    const std::string ownId = g.deviceTable.deviceID;
    const bool debug = g.isDebug;
    int number = 0;
    for (const auto& entry : entries) {
        // A bad entry ends the list instead of being skipped. With two good entries, an error and
        // one more good entry, two rows appear, and the place numbers have no gaps.
        if (!entry.is_object() || entry.contains("error")) break;
        ++number;
        Row row;
        row.number = number;
        row.deviceID = entry.contains("deviceID") ? textOf(entry["deviceID"]) : "";
        row.name = entry.contains("username") ? textOf(entry["username"]) : "";
        if (row.name.empty()) row.name = "No Name";
        row.score = entry.contains("score") ? scoreText(entry["score"]) : "";
        // Entries without a device id hold an empty string. Without the first test, a player whose
        // own id is still empty would match every one of them.
        row.own = !ownId.empty() && row.deviceID == ownId;

        // Places count from 1 and offsets from 0: the third row starts at 200 and its middle is
        // 250. scrollTo relies on the same fixed row height to work out the content's length.
        const float top = static_cast<float>(number - 1) * L::kRowH;
        const float mid = top + L::kRowH / 2;
        row.group = d.newGroup(listContent_.get());
        auto shade = d.newRoundedRect(row.group.get(), L::kPanelW / 2, mid,
                                      L::kPanelW - 2 * kInset - 16, L::kRowH - 8, 16);
        // The player's row is green whatever its place. The others alternate, with odd places
        // tinted and even ones fully transparent.
        shade->fill =
            row.own ? kPaleGreen : (number % 2 == 1 ? kPaleGrey : engine::Color{0, 0, 0, 0});
        if (row.own) {
            shade->setStrokeColor(engine::Color::hex(0x26D07C, 0.9f));
            shade->strokeWidth = 2;
        }
        // The first three places wear gold, silver and bronze medallions.
        if (number <= 3) {
            const engine::Color medal[] = {engine::Color::hex(0xF5B324), engine::Color::hex(0xC9C9D9),
                                           engine::Color::hex(0xC8793A)};
            auto disc = d.newCircle(row.group.get(), 54, mid, 21);
            disc->fill = engine::RadialGradient{engine::Color::hex(0xFFFFFF, 0.9f),
                                                medal[number - 1], 0.35f, 0.3f, 0.6f};
            disc->setStrokeColor(kit::kOutline);
            disc->strokeWidth = 2;
        }
        auto place = d.newText(row.group.get(), {.text = std::to_string(number),
                                                 .font = kit::font(2),
                                                 .fontSize = 32,
                                                 .x = 54,
                                                 .y = mid + 1});
        place->setFillColor(number <= 3 ? engine::Color::hex(0x3A1A00) : kit::kLavender);
        kit::fitText(*place, 58, 40);
        auto ring = d.newCircle(row.group.get(), 126, mid, (L::kRowH - 24) / 2 + 3);
        ring->fill = engine::LinearGradient{kit::kGoldLight, kit::kGoldShade, 90};
        row.avatar =
            avatarImage(row.group.get(), entry.contains("avatar") ? entry["avatar"] : Json("0"),
                        126, mid, L::kRowH - 24);
        auto score = d.newText(row.group.get(), {.text = row.score,
                                                 .font = kFont,
                                                 .fontSize = 28,
                                                 .x = L::kPanelW - kInset - 22,
                                                 .y = mid});
        score->setAnchor(1, 0.5f);
        score->setFillColor(kScore);
        // The score must be fitted before the name is laid out, because the name's room is
        // measured from the score's final width.
        kit::fitText(*score, 190, 40);
        // The name has the room between the avatar and the score, two lines at most; a longer
        // name shrinks rather than running into the score or out of its row.
        const float nameLeft = 180;
        // The right-aligned score ends at 564. One that is drawn 100 units wide starts at 464,
        // which leaves the name 464 - 16 - 180 = 268 units. For a very short score the limit is
        // 60% of the panel, about 367.
        const float scoreLeft = L::kPanelW - kInset - 22 - score->width * score->xScale;
        const float nameWidth = std::min(L::kPanelW * 0.6f, scoreLeft - 16 - nameLeft);
        auto name = d.newText(row.group.get(), {.text = row.name,
                                                .font = kFont,
                                                .fontSize = 27,
                                                .wrapWidth = nameWidth,
                                                .align = engine::TextAlign::left,
                                                .x = nameLeft,
                                                .y = mid});
        name->setAnchor(0, 0.5f);
        name->setFillColor(row.own ? engine::Color{1, 1, 1, 1} : kInk);
        kit::fitText(*name, nameWidth, L::kRowH - 18);
        // The place in the list overrides the number taken from usersRank, so the bar and the
        // highlighted row agree. It does not make a hidden rank group visible.
        if (row.own) rankValue_->setText(std::to_string(number));
        if (debug) {
            // The copy leaves out the group and the avatar. The handler is stored in the avatar,
            // so holding a pointer to it there would form a cycle and neither would be freed. It
            // also has to be made before the row is moved into rows_.
            const Row copy{row.number, row.deviceID, row.name, row.score,
                           row.own,    nullptr,      nullptr};
            row.avatar->onTap([this, copy](const engine::TapEvent& tap) {
                // A scrolled row can reach beyond the visible window, so a tap counts only between
                // the list's top and bottom. Returning false leaves other taps to whatever lies
                // there.
                if (tap.y < listTop_ || tap.y > listTop_ + listHeight_) return false;
                lookUpPlayer(copy);
                return true;
            });
        }
        rows_.push_back(std::move(row));
    }
    // Each new result starts from the top; otherwise a shorter list could keep an offset that lies
    // beyond its last row.
    scrollTo(0);
}

// The flag is set first, so a second tap or a back key during the 10 ms delay does not ask for
// another advert. The advert request goes out while the overlay is still up.
void LeaderboardScene::close() {
    if (closing_) return;
    closing_ = true;
    app().events().dispatch("adListener", "show",
                            {{"adType", "inter"}, {"placement", "leaderboard"}});
    after(10, [this] { app().scenes().hideOverlay(); });
}

void LeaderboardScene::lookUpPlayer(const Row& row) {
    auto* calls = networkcalls::client();
    if (!calls) return;
    std::weak_ptr<const void> alive = lifetime();
    const std::string deviceID = row.deviceID, name = row.name;
    // The answer may come after the scene is gone, so the callback holds a weak token and checks
    // it before touching any member. The id and the name are copied because the row may have been
    // replaced by then.
    calls->requestUserScores(deviceID, [this, alive, deviceID, name](const engine::WebResponse& r) {
        if (!alive.lock()) return;
        // A body that is not valid JSON, or not an object, becomes an empty object. The lookups
        // below then need no further type check and end in the general message.
        Json answer = engine::parseJson(r.body).value_or(Json::object());
        if (!answer.is_object()) answer = Json::object();
        if (!r.isError && r.status == 200 && answer.contains("userScores") &&
            answer["userScores"].is_object()) {
            const Json& s = answer["userScores"];
            // A missing score leaves its line blank after the dash: with only alltime 900 and
            // daily 20, the text reads "Alltime-900", "Monthly-", "Weekly-", "Daily-20".
            auto part = [&s](const char* key) { return s.contains(key) ? textOf(s[key]) : ""; };
            confirmDelete(deviceID, name,
                          "Alltime-" + part("alltime") + "\nMonthly-" + part("monthly") +
                              "\nWeekly-" + part("weekly") + "\nDaily-" + part("daily"));
            return;
        }
        if (!globals().toast) return;
        if (answer.contains("message") && answer["message"].is_string())
            globals().toast->show(answer["message"].get<std::string>(), 0);
        else
            globals().toast->show("Something went wrong getting user data", 1500);
    });
}

void LeaderboardScene::confirmDelete(const std::string& deviceID, const std::string& name,
                                     const std::string& message) {
    engine::Display& d = app().display();
    // There is one dialog at a time: a second lookup that finishes while one is open replaces it.
    if (dialog_) dialog_->removeSelf();
    dialog_ = d.newGroup(&view());
    auto shade = d.newRect(dialog_.get(), 360, 640, 720, 1280);
    shade->fill = engine::Color{0, 0, 0, 1};
    shade->alpha = 0.4f;
    // Claims the touches that miss the buttons, so the list and the tabs beneath do not react
    // while the dialog is open.
    shade->onTouch([](const engine::TouchEvent&) { return true; });
    auto box = d.newRoundedRect(dialog_.get(), 360, 640, 520, 420, 24);
    box->fill = engine::Color{0.98f, 0.98f, 0.99f, 1};
    auto title = d.newText(dialog_.get(), {.text = "Delete user " + name + "?",
                                           .font = kFont,
                                           .fontSize = 32,
                                           .wrapWidth = 460,
                                           .align = engine::TextAlign::center,
                                           .x = 360,
                                           .y = 490});
    title->setFillColor(kInk);
    auto body = d.newText(dialog_.get(), {.text = message,
                                          .font = kFont,
                                          .fontSize = 26,
                                          .wrapWidth = 460,
                                          .align = engine::TextAlign::center,
                                          .x = 360,
                                          .y = 620});
    body->setFillColor(kInk);
    // The helper captures by reference because it is used only inside this method. The tap handler
    // it installs outlives the method, so that one copies the action.
    auto button = [&](const std::string& label, float x, engine::Color color,
                      std::function<void()> action) {
        auto b = d.newRoundedRect(dialog_.get(), x, 770, 200, 70, 35);
        b->fill = color;
        b->name = label;
        auto t = d.newText(dialog_.get(),
                           {.text = label, .font = kFont, .fontSize = 30, .x = x, .y = 770});
        t->setFillColor(engine::Color{1, 1, 1, 1});
        b->onTap([action](const engine::TapEvent&) {
            action();
            return true;
        });
    };
    std::weak_ptr<const void> alive = lifetime();
    button("Delete", 250, engine::Color{0.85f, 0.2f, 0.2f, 1}, [this, alive, deviceID] {
        if (dialog_) dialog_->removeSelf();
        dialog_.reset();
        auto* calls = networkcalls::client();
        if (!calls) return;
        // The timeframe is copied so that the answer's callback needs no scene pointer; it can
        // finish and refresh the board even after this scene has closed.
        const std::string shown = category_;
        calls->requestDeleteUser(deviceID, [shown](const engine::WebResponse& r) {
            // Only an answer with a body says anything about the deletion.
            if (r.body.empty()) return;
            const Json answer = engine::parseJson(r.body).value_or(Json());
            if (auto& toast = globals().toast) {
                if (!r.isError && r.status == 200)
                    toast->show("User deleted", 1500);
                else if (answer.is_object() && answer.contains("message") &&
                         answer["message"].is_string())
                    toast->show(answer["message"].get<std::string>(), 1500);
                else
                    toast->show("User not deleted, something went wrong", 1500);
            }
            // The board is asked for again after a refusal too, not only after a success. The
            // update time is reset before the request, for the same timeframe the dialog was
            // opened on.
            if (auto* c = networkcalls::client()) {
                c->resetUpdateTime(shown);
                c->showLeaderboards(shown, false);
            }
        });
    });
    button("Cancel", 470, engine::Color{0.55f, 0.57f, 0.62f, 1}, [this] {
        if (dialog_) dialog_->removeSelf();
        dialog_.reset();
    });
}

}  // namespace game::scenes
