/*
 * Builds a machine's on-screen texts from its textfields.json and keeps their content current.
 * readEntries checks the file and yields plain entries; Hud::setupTextFields makes a text object
 * from each and stores the entry's id as its name. Hud::updateTextFields gathers credits, bet,
 * winnings and spin counts into a LiveState, walks the layer and picks each text's content by that
 * name. The wording and number rules work on their arguments alone, without reaching for the
 * display or the globals.
 */
#include "game/core/text_fields.h"

#include <algorithm>
#include <limits>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "game/app/globals.h"
#include "game/core/hud.h"
#include "game/core/json_read.h"
#include "game/utilities/number_format.h"
#include "game/utilities/records.h"

namespace game::core::text_fields {
namespace {

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. `from` must not be empty, as an empty pattern matches at every position.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A missing or unknown name ends up centred.
Align alignFromName(const std::string& name) {
    if (name == "left") return Align::left;
    if (name == "right") return Align::right;
    return Align::center;
}

// Builds one entry; nullopt when it cannot be built.
std::optional<Entry> buildEntry(const Json& item, const std::string& appName) {
    const Json& text = json_read::member(item, "defaultText");
    const Json& color = json_read::member(item, "color");
    // Unlike a missing position or a disabled entry, which readEntries skips, a bad text or colour
    // makes the whole read count as failed.
    if (!text.is_string() || !color.is_array() || color.size() < 3) return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
        if (!color[i].is_number()) return std::nullopt;
    Entry entry;
    entry.id = json_read::text(item, "id");
    // Read without a check because readEntries has already passed over items whose x or y is not a
    // number.
    entry.x = item["x"].get<double>();
    entry.y = item["y"].get<double>();
    entry.defaultText = replaceAll(text.get<std::string>(), "*APP_NAME", appName);
    entry.font = json_read::text(item, "font");
    entry.size = json_read::number(item, "size", 24);
    entry.red = channel(color[0].get<double>());
    entry.green = channel(color[1].get<double>());
    entry.blue = channel(color[2].get<double>());
    entry.align = alignFromName(json_read::text(item, "align"));
    return entry;
}

}  // namespace

// The file's scale is a divisor: 255 gives 1, 510 gives 0.5, and 100 gives 2.55, which is clamped
// to 1. Zero counts as full and a negative value as none.
double channel(double listed) {
    if (!(listed > 0)) return listed < 0 ? 0 : 1;  // 255 / 0 saturates
    return std::clamp(255.0 / listed, 0.0, 1.0);
}

// A failure ends the reading but keeps the entries gathered so far: if the third item is bad, the
// first two are still returned and shown.
Read readEntries(const Json& file, const std::string& appName) {
    Read read;
    if (!file.is_object() && !file.is_array()) {
        read.failed = true;
        return read;
    }
    for (const Json& item : file) {
        if (!item.is_object()) {
            read.failed = true;
            return read;
        }
        if (!json_read::member(item, "x").is_number() || !json_read::member(item, "y").is_number())
            continue;
        // Tested before the entry is built, so a faulty text or colour in a disabled item does no
        // harm. A missing or non-boolean flag counts as disabled.
        const Json& enabled = json_read::member(item, "enabled");
        if (!enabled.is_boolean() || !enabled.get<bool>()) continue;
        auto entry = buildEntry(item, appName);
        if (!entry) {
            read.failed = true;
            return read;
        }
        read.entries.push_back(std::move(*entry));
    }
    return read;
}

// The first matching case wins, so the order is the priority. Before the session's first spin
// there is no message, and the text keeps what it showed.
std::optional<Message> messageLine(const LiveState& state) {
    if (state.spins <= state.sessionStartSpins) return std::nullopt;
    // Waits for the counter to reach 0, so the series total appears only after its last spin and
    // then hides that spin's own win.
    if (state.freeSpinWinnings > 0 && state.freeSpins == 0)
        return Message{"Free Spin Winnings : " + utility::number_format(state.freeSpinWinnings, 0),
                       MessageStyle::yellow};
    if (state.amountWon > 0)
        return Message{"Spin pays : " + utility::number_format(state.amountWon, 0),
                       MessageStyle::yellow};
    // The counter drops only once the reels have stopped, so while a free spin runs with 5 on it
    // the text says 4.
    if (state.freeSpins > 0)
        return Message{"Free spins remaining: " + utility::numberText(state.freeSpins - 1),
                       MessageStyle::lightBlue};
    if (state.reelsSpinning)
        return Message{"Playing " + std::to_string(state.paylines) + " Paylines, Good Luck!",
                       MessageStyle::whiteToLavender};
    return Message{"no win spin again", MessageStyle::whiteToLavender};
}

std::optional<std::string> liveText(const std::string& id, const LiveState& state) {
    if (id == "creditsText") {
        // The format drops the sign; a balance charged below zero must not read as a credit.
        const std::string digits = utility::number_format(state.credits, 0);
        // A balance of -250 reads "-250", while -0.4 is formatted as "0" and gets no sign.
        return state.credits < 0 && digits != "0" ? "-" + digits : digits;
    }
    // During a free-spin series the running total takes the place of the single spin's win.
    if (id == "amountWonText")
        return utility::numberText(state.freeSpinWinnings > 0 ? state.freeSpinWinnings
                                                              : state.amountWon);
    if (id == "betAmountText") return utility::numberText(state.betAmount);
    // The bet is per payline: 20 paylines at 5 make 100.
    if (id == "totalBetText") return utility::numberText(state.paylines * state.betAmount);
    // Other ids have no live value, which leaves their default text standing.
    return std::nullopt;
}

}  // namespace game::core::text_fields

namespace game::core {
namespace {

engine::TextAlign textAlign(text_fields::Align align) {
    switch (align) {
        case text_fields::Align::left:
            return engine::TextAlign::left;
        case text_fields::Align::right:
            return engine::TextAlign::right;
        default:
            return engine::TextAlign::center;
    }
}

// Puts the anchor on the side the text is aligned to, so the listed x stays fixed while the text
// grows or shrinks: the left edge, the right edge or the middle.
float anchorFor(text_fields::Align align) {
    switch (align) {
        case text_fields::Align::left:
            return 0;
        case text_fields::Align::right:
            return 1;
        default:
            return 0.5f;
    }
}

engine::Color messageColor(text_fields::MessageStyle style) {
    switch (style) {
        case text_fields::MessageStyle::yellow:
            return engine::Color::hex(0xFFE14D);
        case text_fields::MessageStyle::lightBlue:
            return engine::Color::hex(0x9FDCFF);
        default:
            return engine::Color::hex(0xF1EBFF);  // white going pale lavender
    }
}

}  // namespace

void Hud::setupTextFields() {
    const auto& layer = state().groups.textFieldsGroup;
    std::optional<Json> file;
    if (auto path = app().files().resourcePath("machines/" + definition().levelPath +
                                               "/textfields.json"))
        file = engine::readJsonFile(*path);
    // A missing or unreadable file is treated like a failed read with no entries, so both end in
    // the same toast.
    const text_fields::Read read = file ? text_fields::readEntries(*file, app().config().title)
                                        : text_fields::Read{{}, true};
    // Without a layer the loop runs over an empty list and no text is created.
    for (const auto& entry : layer ? read.entries : std::vector<text_fields::Entry>{}) {
        auto text = app().display().newText(
            layer.get(), {.text = entry.defaultText,
                          .font = entry.font,
                          .fontSize = static_cast<float>(entry.size),
                          .align = textAlign(entry.align),
                          .x = static_cast<float>(entry.x),
                          .y = static_cast<float>(entry.y)});
        text->setAnchor(anchorFor(entry.align), 0.5f);
        text->setFillColor(engine::Color::rgb(static_cast<float>(entry.red),
                                              static_cast<float>(entry.green),
                                              static_cast<float>(entry.blue)));
        text->name = entry.id;
        // The win text is remembered along with its listed position, which the scene state offers
        // to other parts.
        if (entry.id == "amountWonText") {
            winTextField_ = text;
            state().tables.winTextFieldLocation = {entry.x, entry.y};
        }
    }
    // Replaces the defaults of the live texts at once, so placeholders do not stay up until the
    // next update.
    updateTextFields();
    if (read.failed || !layer) toast("textfields.json MISSING", 0);
}

void Hud::updateTextFields() {
    const auto& layer = state().groups.textFieldsGroup;
    if (!layer) return;
    const Json& store = globals().storeTable;
    text_fields::LiveState live;
    // The last argument is the value used when the record has no such number.
    live.credits = records::number(store, "credits", 1000);
    live.betAmount = records::number(store, "betAmount", 5);
    live.paylines = static_cast<int>(definition().winningCombos.paylines.size());
    live.amountWon = state().number.amountWon;
    live.freeSpinWinnings = state().number.freeSpinWinnings;
    live.freeSpins = records::number(globals().deviceTable, "freeSpins", 0);
    live.reelsSpinning = state().boolean.areReelsSpinning;
    live.spins = records::whole(records::member(store, "stats"), "spins", 0);
    live.sessionStartSpins = globals().sessionStartSpins;

    for (const auto& child : layer->children()) {
        // The layer may hold children that are not texts; they are passed over.
        auto text = std::dynamic_pointer_cast<engine::Text>(child);
        if (!text) continue;
        if (text->name == "machineDataText") {
            // Text and colour change together; without a message both stay as they are.
            if (auto message = text_fields::messageLine(live)) {
                text->setText(message->text);
                text->setFillColor(messageColor(message->style));
            }
        } else if (auto value = text_fields::liveText(text->name, live)) {
            text->setText(*value);
        }
    }
}

}  // namespace game::core
