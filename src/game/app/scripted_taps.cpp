/*
 * Parses taps written as X,Y@MS and plays them into the app's input through timers. Each tap
 * becomes two timers, one for the touch going down and one for its end. All of them are tied to
 * one owner, which the caller keeps for as long as the taps should play.
 */
#include "game/app/scripted_taps.h"

#include <charconv>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "engine/time/timers.h"

namespace game {

namespace {

std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number, so "12.5" passes while "12x" and an empty field fail.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

constexpr double kHoldMs = 80;

}  // namespace

std::optional<ScriptedTap> ScriptedTap::parse(std::string_view text, std::string& error) {
    const auto comma = text.find(',');
    const auto at = text.find('@');
    if (comma == std::string_view::npos || at == std::string_view::npos || at < comma) {
        error = "needs X,Y@MS, not \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    // For "360,640@1500" the comma is at 3 and the @ at 7, giving 360, 640 and 1500.
    const auto x = number(text.substr(0, comma));
    const auto y = number(text.substr(comma + 1, at - comma - 1));
    const auto ms = number(text.substr(at + 1));
    if (!x || !y || !ms || *x < 0 || *x > 720 || *y < 0 || *y > 1280 || *ms < 0) {
        error = "needs a point inside 720 x 1280 and a time of 0 ms or more, not \"" +
                std::string(text) + "\"";
        return std::nullopt;
    }
    return ScriptedTap{static_cast<float>(*x), static_cast<float>(*y), *ms};
}

std::shared_ptr<void> playTaps(engine::App& app, const std::vector<ScriptedTap>& taps) {
    auto owner = std::make_shared<int>(0);
    engine::TimerOptions options;
    options.withOwner(owner);
    engine::App* target = &app;
    for (const ScriptedTap& tap : taps) {
        const double downAt = tap.atMs;
        app.timers().after(
            downAt,
            [target, tap] {
                target->input().touch(engine::TouchPhase::began, tap.x, tap.y, 0,
                                      target->timers().nowMs());
            },
            options);
        // A tap at 1500 ms is released at 1580 ms. Taps less than kHoldMs apart overlap.
        app.timers().after(
            downAt + kHoldMs,
            [target, tap] {
                target->input().touch(engine::TouchPhase::ended, tap.x, tap.y, 0,
                                      target->timers().nowMs());
            },
            options);
    }
    return owner;
}

}  // namespace game
