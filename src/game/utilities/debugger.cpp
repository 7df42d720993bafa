/*
 * Shows a developer overlay for one slot machine and lets a tester change what the next spins do.
 * Pure helpers turn the player record and the machine definition into text lines, and the scene
 * lays those lines out in tab groups that are all built once in create() and then only shown or
 * hidden. Taps go through the link to the machine's flags, the gifts and the toasts, while the
 * player record is reached through the globals and ads through app events. The flags live in the
 * machine's state, so an armed switch outlasts the panel. install() must run before the overlay
 * can be opened by its name.
 */
#include "game/utilities/debugger.h"

#include <cstdio>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/platform/platform.h"
#include "engine/scenes/scene_manager.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/tab_bar.h"
#include "game/app/globals.h"
#include "game/core/definition.h"
#include "game/core/services.h"
#include "game/core/state.h"
#include "game/scenes/facebooklogin.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/number_format.h"
#include "game/utilities/onscreenprint.h"
#include "game/utilities/records.h"
#include "game/utilities/toast.h"

namespace game::debugger {

namespace {

using Json = nlohmann::ordered_json;

constexpr float kWidth = 720, kHeight = 1280;
// Top edge of the tab contents: the tab bar takes 50 units, so starting at 70 keeps the lists
// clear of it.
constexpr float kTop = 70;
const engine::Color kDarkBlue = engine::Color::rgb(0.05f, 0.1f, 0.45f);
const engine::Color kGreen = engine::Color::rgb(0.2f, 0.9f, 0.2f);
const engine::Color kRed = engine::Color::rgb(0.95f, 0.2f, 0.2f);
const engine::Color kGrey = engine::Color::rgb(0.7f, 0.7f, 0.7f);
const engine::Color kWhite = engine::Color::rgb(1, 1, 1);

// Returns a reference, so one mapping serves both reading in isArmed() and flipping in toggle().
// levelUp leaves the switch and takes the final return, which gives every path a result.
bool& flagOf(DevSwitch which, core::Boolean& flags) {
    switch (which) {
        case DevSwitch::minigame:
            return flags.isDebugMinigame;
        case DevSwitch::fiveRow:
            return flags.isDebugFiveRow;
        case DevSwitch::giftPopup:
            return flags.isDebugGiftPopup;
        case DevSwitch::freeSpins:
            return flags.isDebugFreeSpins;
        case DevSwitch::megaWin:
            return flags.isDebugMegaWin;
        case DevSwitch::levelUp:
            break;
    }
    return flags.isDebugLevelUp;
}

// Strings are returned bare because dump() would put quotes around them. Other values print as
// compact JSON, so a nested array shows as [1,2].
std::string valueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "nil";
    return value.dump();
}

// Pads to at least two digits: 3 gives "03", 12 gives "12" and 123 stays "123". The buffer has
// room for any 32-bit int with its sign.
std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The first matching flag wins, in the order wild, bonus, scatter. An icon with two flags shows
// one label here, although infoLines() counts it in both totals.
std::string iconLabel(const core::ReelIcon& icon) {
    if (icon.isWild) return " | ~~~WILD ICON~~~";
    if (icon.isBonus) return " | ~~~BONUS ICON~~~";
    if (icon.isScatter) return " | ~~~SCATTER ICON~~~";
    return "";
}

}  // namespace

// The position in this list is the row number used by tapSwitch(), paintStatus() and statuses_, so
// all of them follow a change of order. The list is built on the first call and shared afterwards.
const std::vector<SwitchRow>& switchRows() {
    static const std::vector<SwitchRow> rows = {
        {DevSwitch::minigame, "Next spin launch minigame"},
        {DevSwitch::fiveRow, "Next spin 5 in a row"},
        {DevSwitch::giftPopup, "Next spin gift popup"},
        {DevSwitch::freeSpins, "Next spin free spins"},
        {DevSwitch::megaWin, "Next spin mega win"},
        {DevSwitch::levelUp, "Next Spin level up"},
    };
    return rows;
}

bool isArmed(DevSwitch which, const core::Boolean& flags) {
    // The cast only lets a const caller share flagOf(); the flag is read through the reference and
    // nothing is written.
    return flagOf(which, const_cast<core::Boolean&>(flags));
}

bool toggle(DevSwitch which, core::Boolean& flags, records::PlayerRecord& store) {
    bool& flag = flagOf(which, flags);
    flag = !flag;
    // Only arming fills the diamonds. Switching the flag off again leaves the filled total in the
    // record, as the earlier amount is not kept.
    if (which == DevSwitch::levelUp && flag) store.diamonds.totalDiamonds = kLevelUpDiamonds;
    return flag;
}

// Flattens the record one level deep, in the order of its keys. For example {"a":true,"b":[5,6]}
// gives "a:  true" in green, then "b:", "1  :  5" and "2  :  6". Anything nested deeper stays on
// one line as JSON, and an empty object or array leaves just its heading.
std::vector<RecordLine> recordLines(const Json& record) {
    std::vector<RecordLine> lines;
    for (const auto& [key, value] : record.items()) {
        if (value.is_object() || value.is_array()) {
            lines.push_back({key + ":"});
            if (value.is_array()) {
                // Positions are shown from 1, so element 0 appears as "1".
                for (size_t i = 0; i < value.size(); ++i)
                    lines.push_back({std::to_string(i + 1) + "  :  " + valueText(value[i]),
                                     value[i].is_boolean() && value[i].get<bool>()});
            } else {
                for (const auto& [k, v] : value.items())
                    lines.push_back({k + "  :  " + valueText(v), v.is_boolean() && v.get<bool>()});
            }
        } else {
            lines.push_back(
                {key + ":  " + valueText(value), value.is_boolean() && value.get<bool>()});
        }
    }
    return lines;
}

// Builds the text without touching the display. Lines about one reel icon carry its number,
// counted from 1, which buildInfoTab() uses to make them tappable and showIcon() uses to pick the
// picture; the other lines keep 0.
std::vector<InfoLine> infoLines(const core::MachineDefinition& definition) {
    std::vector<InfoLine> lines;
    const auto& icons = definition.reelData.reelIcons;
    int bonus = 0, wild = 0, scatter = 0;
    for (const auto& icon : icons) {
        // Each flag adds 0 or 1, so an icon with several flags counts in several totals.
        bonus += icon.isBonus;
        wild += icon.isWild;
        scatter += icon.isScatter;
    }
    lines.push_back(
        {"Total Paylines: " + std::to_string(definition.winningCombos.paylines.size())});
    lines.push_back({"Total Reel Icons: " + std::to_string(icons.size())});
    lines.push_back({"- Bonus Icons: " + std::to_string(bonus)});
    lines.push_back({"- Wild Icons: " + std::to_string(wild)});
    lines.push_back({"- Scatter Icons: " + std::to_string(scatter)});
    const auto& reels = definition.machineData.reels;
    lines.push_back(
        {"Scatter Icons Needed for Respins: " + std::to_string(reels.scatterIconsNeeded)});
    // The key is checked first because reading a missing key from a const JSON object is not
    // allowed. The conditional yields a temporary, whose life the const reference extends to the
    // end of the function.
    const Json& rawReels = definition.machineData.raw.contains("reels")
                               ? definition.machineData.raw["reels"]
                               : Json::object();
    // A missing key prints "nil" in red. A key that is present but null also prints "nil", yet is
    // not red, so the colour tells the two cases apart.
    const bool hasMinigameKey = rawReels.is_object() && rawReels.contains("miniGameAfterXSpins");
    lines.push_back({"Minigame After X Spins: " +
                         (hasMinigameKey ? valueText(rawReels["miniGameAfterXSpins"]) : "nil"),
                     0, !hasMinigameKey});
    lines.push_back({"Payouts: (tap on reel num to see it)"});
    const auto& amounts = definition.winningCombos.winAmounts;
    // The pay table sets the number of rows here, not the icon list. The two may differ in length,
    // so the icon label is added only where an icon exists at that index.
    for (size_t i = 0; i < amounts.size(); ++i) {
        std::string text = "- Reel " + twoDigits(static_cast<int>(i + 1)) + ":  ";
        for (size_t k = 0; k < amounts[i].size(); ++k) {
            if (k > 0) text += ", ";
            const auto& entry = amounts[i][k];
            // An entry that is not a number has no amount to format, so its own text is shown
            // instead.
            text += entry.isNumber ? utility::comma_value(entry.amount) : entry.shown;
        }
        if (i < icons.size()) text += iconLabel(icons[i]);
        lines.push_back({text, static_cast<int>(i + 1)});
    }
    lines.push_back({"Reel Odds: (tap on reel num to see it)"});
    for (size_t i = 0; i < icons.size(); ++i)
        lines.push_back({"- Reel " + twoDigits(static_cast<int>(i + 1)) +
                             " Odds:  " + std::to_string(icons[i].odds),
                         static_cast<int>(i + 1)});
    return lines;
}

// Reading an empty object produces the record with its defaults. Without an app there is no clock,
// and the time passed in is 0.
bool wipePlayerRecord() {
    Globals& g = globals();
    const int64_t now = g.app ? g.app->wallClock().nowSeconds() : 0;
    records::PlayerRecord fresh = records::readPlayer(Json::object(), now, g.random());
    // The file is written before the record in memory is replaced, so after a failed save the
    // running game still holds the old record.
    if (!loadsave::saveTable(records::toJson(fresh), "gamestore.json")) return false;
    g.storeTable = std::move(fresh);
    return true;
}

// The box is added first and the text second. buildSpecialsTab() fetches the text as child 1, so
// this order must stay.
std::shared_ptr<engine::Group> DebuggerScene::button(engine::Group& parent,
                                                     const std::string& label, float x, float y,
                                                     float w, float h,
                                                     std::function<void()> onTap) {
    auto& display = app().display();
    auto group = display.newGroup(&parent);
    auto box = display.newRect(group.get(), x, y, w, h);
    box->setFillColor(kDarkBlue);
    engine::TextOptions options;
    options.text = label;
    options.fontSize = 20;
    options.x = x;
    options.y = y;
    auto text = display.newText(group.get(), options);
    group->onTap([onTap = std::move(onTap)](const engine::TapEvent&) {
        onTap();
        return true;
    });
    group->data["label"] = label;
    return group;
}

void DebuggerScene::create(const engine::SceneParams& params) {
    // Outside debug mode nothing is created: tabs_ stays null, groups_ stays empty and built()
    // returns false.
    if (!globals().isDebug) return;
    // The chosen folder name serves twice: for loading the definition here and for the icon
    // pictures in showIcon(). Without the parameter the current machine is used.
    levelPath_ = params.value<std::string>("levelPath", globals().machineName);
    auto& display = app().display();
    // The cover is created first, so the bar and the tab contents are drawn above it.
    auto cover = display.newRect(&view(), kWidth / 2, kHeight / 2, kWidth, kHeight);
    cover->setFillColor(engine::Color::rgb(0, 0, 0));
    cover->onTouch([](const engine::TouchEvent&) { return true; });

    // The way out comes first: whatever the machine files say, Close and the back key work.
    engine::TabBar::Options bar;
    bar.x = kWidth / 2;
    bar.y = 25;
    bar.width = kWidth;
    bar.height = 50;
    bar.fontSize = 15;
    bar.labels = {"Storetable", "Specials", "Debug Info", "Ads", "Print", "Close"};
    bar.onSelect = [this](size_t index) { select(index); };
    tabs_ = engine::TabBar::create(app(), &view(), bar);
    keep(kit::backKey(app(), [this] { close(); }));

    core::DefinitionLoad load =
        core::loadDefinition(core::machineFolder(globals().resourceDirectory, levelPath_));
    // After a failed load groups_ stays empty. select() then ignores the content tabs, but still
    // closes the panel for the last one.
    if (!load.ready()) {
        for (const auto& notice : load.notices)
            link_.toast(notice, 0);
        return;
    }
    // There are six labels but five groups: index 4, "Print", keeps an empty group because the log
    // draws itself, and index 5, "Close", needs none.
    for (int i = 0; i < 5; ++i) groups_.push_back(display.newGroup(&view()));
    buildStoreTab(*groups_[0]);
    buildSpecialsTab(*groups_[1]);
    buildInfoTab(*groups_[2], load.definition);
    buildAdsTab(*groups_[3]);
    // The groups were added to the view after the bar and would otherwise lie over it.
    tabs_->toFront();
    select(0);
}

void DebuggerScene::select(size_t tab) {
    // Close is tested before the check for empty groups, so that it also works when the machine
    // definition could not be loaded.
    if (tab >= 5) {
        close();
        return;
    }
    if (groups_.empty()) return;
    for (size_t i = 0; i < groups_.size(); ++i) groups_[i]->alpha = i == tab ? 1.0f : 0.0f;
    for (size_t i = 0; i < groups_.size(); ++i) groups_[i]->isVisible = i == tab;
    shown_ = static_cast<int>(tab);
    if (tab == 4) {
        // The log is loaded at start-up only when debug mode was on then; debug mode switched on
        // later (the profile's user name) loads it here.
        if (!onScreenLog()) globals().hooks.load(ModuleName::onScreenLog, app());
        if (auto* log = onScreenLog())
            log->showOnScreen();
        else
            link_.toast("The on-screen log is not loaded", 2000);
    }
}

void DebuggerScene::close() {
    // openSignIn() sets the same flag, so whichever way out is taken first, the other does nothing
    // afterwards.
    if (closing_) return;
    closing_ = true;
    countdown_.cancel();
    // The overlay is hidden only while it is still this scene; otherwise the call would dismiss
    // whatever has taken its place.
    if (app().scenes().overlay() == this)
        app().scenes().hideOverlay(engine::SceneEffect::fade, 300);
}

void DebuggerScene::buildStoreTab(engine::Group& group) {
    auto& display = app().display();
    engine::ScrollView::Options options;
    options.y = kTop;
    options.width = kWidth;
    options.height = kHeight - kTop;
    auto list = engine::ScrollView::create(app(), &group, options);
    // The lines are a snapshot taken while the panel is built. Later changes, such as the diamonds
    // filled by the level-up switch, do not appear in this list until the panel is opened again.
    const auto lines = recordLines(records::toJson(globals().storeTable));
    float y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        engine::TextOptions text;
        text.text = lines[i].text;
        text.fontSize = 18;
        auto line = display.newText(&list->content(), text);
        if (!line) continue;
        line->setAnchor(0, 0);
        line->x = 10;
        line->y = y;
        // A true value is green whatever its row; the remaining lines alternate white and grey by
        // index.
        line->setFillColor(lines[i].green ? kGreen : (i % 2 ? kGrey : kWhite));
        y += 22;
    }
    list->setContentSize(kWidth, y + 22);
    // The button belongs to the tab's group and not to the list's content, so it stays in place
    // while the list scrolls.
    button(group, "DELETE", kWidth - 80, kTop + 30, 140, 50, [this] { confirmWipe(); });
}

void DebuggerScene::confirmWipe() {
    link_.updateEverything();
    Globals& g = globals();
    // Without a platform or its alerts there is no way to ask, so nothing is wiped.
    if (!g.platform || !g.platform->alerts) return;
    // The link outlives the panel: it belongs to the overlay's registration.
    DebuggerLink* link = &link_;
    g.platform->alerts->show("Reset Store Table?", "This will cause the app to exit",
                             {"OK", "CANCEL"}, [link](const engine::AlertAnswer& answer) {
                                 // Answers count from 1: OK is 1 and CANCEL is 2. Anything except
                                 // OK leaves the record alone, and the app quits only once the
                                 // fresh record has been saved.
                                 if (answer.cancelled || answer.index != 1) return;
                                 if (!wipePlayerRecord()) {
                                     utility::print("the player record could not be reset");
                                     link->toast("The player record could not be reset", 3000);
                                     return;
                                 }
                                 link->quit();
                             });
}

void DebuggerScene::buildSpecialsTab(engine::Group& group) {
    auto& display = app().display();
    const auto& rows = switchRows();
    // Runs one step past the switch rows; the extra step places the two action buttons. With six
    // rows the switches sit at y 130 to 530, the notification button at 610 and the sign-in button
    // at 690.
    for (size_t i = 0; i <= rows.size(); ++i) {
        const float y = kTop + 60 + static_cast<float>(i) * 80;
        if (i == rows.size()) {
            auto notify = button(group, "Launch Notification", 200, y, 350, 50, [this] {
                // While a countdown runs, further taps neither schedule another notification nor
                // restart the count.
                if (countdown_.pending()) return;
                link_.setupNotification(10);
                // Ten firings one second apart match the 10 seconds passed to setupNotification().
                // The label shows what is left, for example 7 at firing 3.
                countdown_ = app().timers().every(1000, 10, [this](int firing) {
                    if (notificationLabel_)
                        notificationLabel_->setText("Launch Notification: " +
                                                    std::to_string(10 - firing));
                });
            });
            notificationLabel_ = std::static_pointer_cast<engine::Text>(notify->child(1));
            // The sign-in overlay has no other way in: the menu shows no entry for it.
            button(group, "Facebook Sign-in", 200, y + 80, 350, 50, [this] { openSignIn(); });
            break;
        }
        button(group, rows[i].label, 200, y, 350, 50, [this, i] { tapSwitch(i); });
        engine::TextOptions text;
        text.fontSize = 22;
        auto status = display.newText(&group, text);
        status->setAnchor(0, 0.5f);
        status->x = 400;
        status->y = y;
        // Stored before painting, because paintStatus() ignores a row that has no entry in
        // statuses_ yet.
        statuses_.push_back(status);
        paintStatus(i);
    }
}

void DebuggerScene::paintStatus(size_t row) {
    if (row >= statuses_.size()) return;
    // The state is read from the machine's flags each time, so a reopened panel shows switches
    // that are still armed from before.
    const bool on = isArmed(switchRows()[row].which, link_.flags());
    statuses_[row]->setText(on ? "Enabled" : "Disabled");
    statuses_[row]->setFillColor(on ? kGreen : kRed);
}

// Unlike close(), this does not hide the overlay itself, since the sign-in takes over its place.
// The countdown is cancelled because its callback uses this scene.
void DebuggerScene::openSignIn() {
    if (closing_) return;
    closing_ = true;
    countdown_.cancel();
    scenes::facebookSignin(app());
}

void DebuggerScene::tapSwitch(size_t row) {
    if (row >= switchRows().size()) return;
    // The global player record is passed along because arming level-up also changes its diamonds.
    toggle(switchRows()[row].which, link_.flags(), globals().storeTable);
    paintStatus(row);
}

void DebuggerScene::buildInfoTab(engine::Group& group, const core::MachineDefinition& definition) {
    auto& display = app().display();
    engine::ScrollView::Options options;
    options.y = kTop;
    options.width = kWidth;
    options.height = kHeight - kTop;
    auto list = engine::ScrollView::create(app(), &group, options);
    float y = 0;
    int row = 0;
    for (const auto& info : infoLines(definition)) {
        engine::TextOptions text;
        text.text = info.text;
        text.fontSize = 20;
        text.wrapWidth = kWidth - 20;
        auto line = display.newText(&list->content(), text);
        if (!line) continue;
        line->setAnchor(0, 0);
        line->x = 10;
        line->y = y;
        // Red comes first. The counter advances only on lines with an icon number, so the first
        // such line is white, the next grey, and the count runs on from the payouts into the odds.
        line->setFillColor(info.red ? kRed : (info.icon > 0 && row++ % 2 ? kGrey : kWhite));
        if (info.icon > 0)
            line->onTap([this, icon = info.icon](const engine::TapEvent&) {
                showIcon(icon);
                return true;
            });
        // The measured height is used because long payout lines wrap at the list's width and take
        // more than one row.
        y += line->height + 6;
    }
    list->setContentSize(kWidth, y + 20);
    for (const char* fixed : {"Texture Mem: 0", "System Mem: 0"}) {
        engine::TextOptions text;
        text.text = fixed;
        text.fontSize = 20;
        auto label = display.newText(&group, text);
        label->setAnchor(1, 0);
        label->x = kWidth - 10;
        label->y = fixed[0] == 'T' ? kTop : kTop + 26;
    }
}

// Keeps one picture at a time by removing the previous one first. Icon 3 loads 3.png from the
// machine's reels folder; if no image comes back, the corner stays empty.
void DebuggerScene::showIcon(int icon) {
    if (iconPicture_) iconPicture_->removeSelf();
    iconPicture_ = app().display().newImageRect(
        groups_[2].get(),
        "machines/" + levelPath_ + "/images/reels/" + std::to_string(icon) + ".png", 150, 150);
    if (!iconPicture_) return;
    iconPicture_->x = kWidth - 90;
    iconPicture_->y = kTop + 140;
    iconPicture_->onTap([this](const engine::TapEvent&) {
        if (iconPicture_) iconPicture_->removeSelf();
        // Clearing the pointer tells the next showIcon() that there is no picture left to remove.
        iconPicture_.reset();
        return true;
    });
}

void DebuggerScene::buildAdsTab(engine::Group& group) {
    auto& display = app().display();
    auto& events = app().events();
    auto label = [&](const std::string& text, float y, engine::Color color) {
        engine::TextOptions options;
        options.text = text;
        options.fontSize = 24;
        auto t = display.newText(&group, options);
        t->setAnchor(0, 0.5f);
        t->x = 30;
        t->y = y;
        t->setFillColor(color);
    };
    // An ad counts as ready only if the listener answers with the boolean true; no answer or
    // another type counts as not ready. It is asked once, while the tab is built, so the shown
    // state does not follow later changes.
    auto ask = [&events](const char* adType, const char* intent) {
        const auto answer = events.dispatch("adListener", intent, {{"adType", adType}});
        return answer && answer->is_boolean() && answer->get<bool>();
    };
    // Returns a handler with its own copies of both strings, because the parameters are gone by
    // the time the button is tapped.
    auto send = [this](std::string adType, std::string intent) {
        return [this, adType, intent] {
            nlohmann::json params = {{"adType", adType}};
            // Only showing a video or interstitial ad names a placement: video gives
            // {"adType":"video","placement":"debug"}, while showing or hiding the banner sends the
            // type alone.
            if (intent == "show" && adType != "banner") params["placement"] = "debug";
            app().events().dispatch("adListener", intent, params);
        };
    };
    label("Banner Ads", kTop + 40, kWhite);
    button(group, "Show Banner Ad", 200, kTop + 100, 300, 50, send("banner", "show"));
    button(group, "Hide Banner Ad", 540, kTop + 100, 300, 50, send("banner", "hide"));
    label("Video Ads", kTop + 200, kWhite);
    const bool video = ask("video", "isVideoAvailable");
    label(std::string("Is Video Ad Ready: ") + (video ? "true" : "false"), kTop + 250,
          video ? kGreen : kWhite);
    button(group, "Show Video", 200, kTop + 310, 300, 50, send("video", "show"));
    label("Inter Ads", kTop + 410, kWhite);
    const bool inter = ask("inter", "isInterstitialAvailable");
    label(std::string("Is Inter Ad Ready: ") + (inter ? "true" : "false"), kTop + 460,
          inter ? kGreen : kWhite);
    button(group, "Show Video", 200, kTop + 520, 300, 50, send("inter", "show"));
    label("OS: " + globals().OS, kTop + 620, kWhite);
}

namespace {
// The panel's link to the machine, its gifts, the toasts and the app.
class MachineDebuggerLink final : public DebuggerLink {
  public:
    // Holds plain references, so the app, the machine and the features must outlive the link.
    MachineDebuggerLink(engine::App& app, core::Machine& machine, core::Features& features)
        : app_(app), machine_(machine), features_(features) {}
    core::Boolean& flags() override { return machine_.state().boolean; }
    void updateEverything() override { machine_.updateEverything(); }
    void setupNotification(double seconds) override {
        features_.gifts().setupNotification(seconds);
    }
    void toast(const std::string& text, double durationMs) override {
        // Without a toast module the message is dropped silently.
        if (globals().toast) globals().toast->show(text, durationMs);
    }
    void quit() override { app_.quit(); }

  private:
    engine::App& app_;
    core::Machine& machine_;
    core::Features& features_;
};
}  // namespace

void install(engine::App& app, core::Services& services) {
    core::Machine& machine = services.machine;
    auto link = std::make_shared<MachineDebuggerLink>(app, machine, services.features);
    // The factory's capture keeps the link alive as long as the registration. Each opening creates
    // a new scene that refers to this same link, which is why confirmWipe() may use it after the
    // panel has gone.
    services.overlays.add(kName, [link] { return std::make_unique<DebuggerScene>(*link); });
    // The level-up switch shapes one spin only: the spin that follows clears it.
    auto spin = std::make_shared<engine::Connection>();
    *spin = services.events.on<core::SpinStarted>([&machine, spin](const core::SpinStarted&) {
        // Only the flag is cleared; the diamonds that toggle() put into the record remain, ready
        // for the payout that raises the level.
        machine.state().boolean.isDebugLevelUp = false;
    });
}

}  // namespace game::debugger
