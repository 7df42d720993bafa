#include "game/core/text_fields.h"

#include <algorithm>
#include <limits>

#include "game/core/json_read.h"
#include "game/utilities/number_format.h"

namespace game::core::text_fields {
namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

Align alignFromName(const std::string& name) {
    if (name == "left") return Align::left;
    if (name == "right") return Align::right;
    return Align::center;
}

// Builds one entry; nullopt when it cannot be built.
std::optional<Entry> buildEntry(const Json& item, const std::string& appName) {
    const Json& text = json_read::member(item, "defaultText");
    const Json& color = json_read::member(item, "color");
    if (!text.is_string() || !color.is_array() || color.size() < 3) return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
        if (!color[i].is_number()) return std::nullopt;
    Entry entry;
    entry.id = json_read::text(item, "id");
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

double channel(double listed) {
    if (!(listed > 0)) return listed < 0 ? 0 : 1;  // 255 / 0 saturates
    return std::clamp(255.0 / listed, 0.0, 1.0);
}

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

std::optional<Message> messageLine(const LiveState& state) {
    if (state.spins <= state.sessionStartSpins) return std::nullopt;
    if (state.freeSpinWinnings > 0 && state.freeSpins == 0)
        return Message{"Free Spin Winnings : " + utility::number_format(state.freeSpinWinnings, 0),
                       MessageStyle::yellow};
    if (state.amountWon > 0)
        return Message{"Spin pays : " + utility::number_format(state.amountWon, 0),
                       MessageStyle::yellow};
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
        return state.credits < 0 && digits != "0" ? "-" + digits : digits;
    }
    if (id == "amountWonText")
        return utility::numberText(state.freeSpinWinnings > 0 ? state.freeSpinWinnings
                                                              : state.amountWon);
    if (id == "betAmountText") return utility::numberText(state.betAmount);
    if (id == "totalBetText") return utility::numberText(state.paylines * state.betAmount);
    return std::nullopt;
}

}  // namespace game::core::text_fields
