/*
 * Turns the program's arguments into a CommandLine or into one error message, and holds the usage
 * text. The argv overload copies the arguments into strings for the vector overload, which walks
 * them once from left to right; options that take a value move the loop's index past it. The first
 * wrong argument ends the parse with no options at all. Acting on the result is left to the
 * caller.
 */
#include "game/app/command_line.h"

#include <charconv>
#include <cstdlib>

#include "game/core/forced_grid.h"

namespace game {

namespace {

// An empty ORVANTI_RESOURCES counts as unset, so it falls through to the path set by the build, or
// to "resources" under the working directory when the build sets none.
std::filesystem::path defaultResourcesDir() {
    if (const char* env = std::getenv("ORVANTI_RESOURCES"); env && *env) return env;
#ifdef ORVANTI_DEFAULT_RESOURCES
    return ORVANTI_DEFAULT_RESOURCES;
#else
    return "resources";
#endif
}

// Gives a value only when the whole text is one decimal number that fits T. "12x" leaves ptr short
// of end and a number too large for T sets ec, so both come back empty. std::from_chars skips no
// blanks and takes no plus sign, and with an unsigned T it refuses a minus sign as well.
template <typename T>
std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

// The 30 s named under --screenshot-at is kMomentPatienceMs in autoplay_run.cpp, so the two must
// change together.
std::string usage(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  --headless            run without a display server or audio device; the clock\n"
           "                        advances 1000/60 ms per frame, frames run back to back\n"
           "  --render-every-frame  headless: draw every frame, not only the last one\n"
           "  --frame-stats         every 5 s, print the turns run, the frames drawn, the spins\n"
           "                        played and the resident memory\n"
           "  --virtual-time        in a window: the clock advances 1000/60 ms per frame and\n"
           "                        frames run back to back (long runs in less time)\n"
           "  --documents DIR       where the records live (default ~/.local/share/orvanti)\n"
           "  --resources DIR       the resource directory (default $ORVANTI_RESOURCES or the\n"
           "                        build's)\n"
           "  --seed N              seed of the random generator (default: the current time)\n"
           "  --simulator           run as the desktop simulator (debug mode)\n"
           "  --offline             the device reports no internet\n"
           "  --frames N            quit after N frames\n"
           "  --autoplay N          play N spins by itself, then quit\n"
           "  --stay                with --autoplay: stay at rest after the spins, not quit\n"
           "  --screenshot FILE     write the last frame as a 720 x 1280 PNG\n"
           "  --screenshot-at WHEN  with --screenshot: end the run at that moment of app time\n"
           "                        (headless: virtual time, so the same moment every run).\n"
           "                        WHEN is MS after the start, or ANCHOR+MS: spin+MS,\n"
           "                        spinN+MS (the N-th spin start, free spins included),\n"
           "                        stopN+MS (the N-th stop of the reels), overN+MS (the\n"
           "                        N-th end of a round), or OVERLAY+MS after an overlay\n"
           "                        first shows (coinexplode2, fiveinrow, freespins,\n"
           "                        select_card, vertical_wheel, pharaoh_chest, cut_rope ...)\n"
           "                        or end:OVERLAY+MS after it begins to hide. The run prints\n"
           "                        the moment's time since the start, so an identical second\n"
           "                        run can end earlier than an overlay's end. With --autoplay\n"
           "                        the run waits for the moment after its spins (30 s at most)\n"
           "  --odds [N]            run the odds simulation (N spins) and print its report\n"
           "  --json                with --odds: print the report as one JSON object\n"
           "  --plot FILE           with --odds: draw its chart to FILE (PNG)\n"
           "  --device-id ID        use ID as the device identifier\n"
           "  --notification ITEM   start as if launched by a tapped notification carrying ITEM\n"
           "  --threads T           worker threads for the odds simulation\n"
           "  --settings FILE       read build settings from FILE (JSON)\n"
           "  --set NAME=VALUE      override one build setting (repeatable)\n"
           "  --ledger FILE         write every credit move to FILE (CSV)\n"
           "  --force-grid ICONS    debug mode only (--simulator or the debug user name): the\n"
           "                        next paid spin lands these icon numbers and plays them by\n"
           "                        the rules (wilds, spreads, bonus, scatters, minigames).\n"
           "                        One per cell as the reels show them at rest, row by row\n"
           "                        from the top left: the top row's 5, the middle row's 5,\n"
           "                        the bottom row's 5; separated by commas or blanks, e.g.\n"
           "                        --force-grid 5,5,5,5,5,1,2,3,4,1,2,3,4,1,2\n"
           "  --tap X,Y@MS          debug mode only: tap the point X,Y of the 720 x 1280\n"
           "                        screen MS after the start (repeatable), e.g. --tap\n"
           "                        668,50@6000 opens the menu once the splash has gone\n"
           "  --help                show this text\n";
}

CommandLineResult parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseCommandLine(args);
}

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    cl.resourcesDir = defaultResourcesDir();
    auto fail = [](std::string message) {
        return CommandLineResult{std::nullopt, std::move(message)};
    };

    // A later value for the same option replaces the earlier one, while --set and --tap collect
    // theirs in order.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Cuts at the first '=', so --set=NAME=VALUE becomes the option --set with the value
            // NAME=VALUE. args[i] keeps the whole text for the unknown-option message.
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // The option's value: after '=' or the next argument.
        auto value = [&](std::string& out) {
            // An empty value, as in "--plot=", still counts as given, which is why the options
            // below test v.empty() themselves.
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            // The next argument is taken whatever it looks like, so "--frames -1" reaches the
            // range check below. Moving i past it keeps the loop from reading it as an option.
            out = args[++i];
            return true;
        };
        // A switch given a value matches none of the branches, so "--json=1" ends as an unknown
        // option instead of having its value dropped.
        auto flag = [&]() { return !inlineValue; };
        std::string v;
        if (arg == "--headless" && flag()) {
            cl.headless = true;
        } else if (arg == "--render-every-frame" && flag()) {
            cl.renderEveryFrame = true;
        } else if (arg == "--frame-stats" && flag()) {
            cl.frameStats = true;
        } else if (arg == "--virtual-time" && flag()) {
            cl.virtualTime = true;
        } else if (arg == "--stay" && flag()) {
            cl.stay = true;
        } else if (arg == "--simulator" && flag()) {
            cl.simulator = true;
        } else if (arg == "--offline" && flag()) {
            cl.offline = true;
        } else if (arg == "--json" && flag()) {
            cl.json = true;
        } else if ((arg == "--help" || arg == "-h") && flag()) {
            // Parsing goes on after --help, so a wrong argument later in the list still gives an
            // error rather than the help.
            cl.help = true;
        } else if (arg == "--documents") {
            if (!value(v) || v.empty()) return fail("--documents needs a directory");
            cl.documentsDir = v;
        } else if (arg == "--resources") {
            if (!value(v) || v.empty()) return fail("--resources needs a directory");
            cl.resourcesDir = v;
        } else if (arg == "--plot") {
            if (!value(v) || v.empty()) return fail("--plot needs a file name");
            cl.plot = v;
        } else if (arg == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            cl.screenshot = v;
        } else if (arg == "--screenshot-at") {
            if (!value(v)) return fail("--screenshot-at needs a moment");
            std::string error;
            // The reason that parse leaves in error becomes the end of the message. Whether
            // --screenshot was given cannot be judged yet, since it may come later.
            cl.screenshotAt = CaptureMoment::parse(v, error);
            if (!cl.screenshotAt) return fail("--screenshot-at " + error);
        } else if (arg == "--settings") {
            if (!value(v) || v.empty()) return fail("--settings needs a file name");
            cl.settingsFile = v;
        } else if (arg == "--ledger") {
            if (!value(v) || v.empty()) return fail("--ledger needs a file name");
            cl.ledger = v;
        } else if (arg == "--set") {
            // The search for '=' comes before front(), which must not be called on an empty
            // string. "NAME=" passes with an empty value; "=VALUE" has no name and fails.
            if (!value(v) || v.find('=') == std::string::npos || v.front() == '=')
                return fail("--set needs NAME=VALUE");
            cl.settings.push_back(v);
        } else if (arg == "--device-id") {
            if (!value(v) || v.empty()) return fail("--device-id needs an identifier");
            cl.deviceId = v;
        } else if (arg == "--notification") {
            if (!value(v) || v.empty()) return fail("--notification needs an item");
            cl.notification = v;
        } else if (arg == "--tap") {
            if (!value(v)) return fail("--tap needs X,Y@MS");
            std::string error;
            const auto tap = ScriptedTap::parse(v, error);
            if (!tap) return fail("--tap " + error);
            cl.taps.push_back(*tap);
        } else if (arg == "--force-grid") {
            // This takes the first value, which may already be a whole list such as "5,5,1". For
            // "--force-grid 5 5 1 --json" the loop below builds "5 5 1" and stops at --json, which
            // is no unsigned number.
            if (!value(v)) return fail("--force-grid needs icon numbers");
            // The icons may also follow as separate arguments: take every number that does.
            while (i + 1 < args.size() && parseNumber<unsigned>(args[i + 1])) v += ' ' + args[++i];
            std::string error;
            const auto icons = core::ForcedGrid::parse(v, error);
            if (!icons) return fail("--force-grid: " + error);
            if (icons->empty()) return fail("--force-grid needs icon numbers");
            // The text is stored, not the parsed icons: parsing it here serves to report a bad
            // grid along with the other argument errors.
            cl.forceGrid = v;
        } else if (arg == "--seed") {
            // A missing value and a bad one both leave n empty and share one message. The seed is
            // unsigned, so "-1" is refused.
            auto n = value(v) ? parseNumber<uint64_t>(v) : std::nullopt;
            if (!n) return fail("--seed needs a whole number");
            cl.seed = *n;
        } else if (arg == "--frames" || arg == "--autoplay") {
            // Both options share this branch, and 0 is allowed for either. arg has already lost
            // any "=N", so the message names the option alone.
            auto n = value(v) ? parseNumber<int64_t>(v) : std::nullopt;
            if (!n || *n < 0) return fail(arg + " needs a whole number of at least 0");
            (arg == "--frames" ? cl.frames : cl.autoplay) = *n;
        } else if (arg == "--threads") {
            auto n = value(v) ? parseNumber<int>(v) : std::nullopt;
            if (!n || *n < 1) return fail("--threads needs a whole number of at least 1");
            cl.threads = *n;
        } else if (arg == "--odds") {
            // Set even when no count follows; oddsSpins then stays empty, so the caller can tell a
            // missing count from a given one.
            cl.odds = true;
            // The count is optional: take the next argument only when it is a number.
            if (inlineValue) {
                // After '=' the value can only be the count, so "--odds=" and "--odds=abc" are
                // errors, whereas a separate word that is no number is left for the loop.
                auto n = parseNumber<int64_t>(*inlineValue);
                if (!n || *n < 1)
                    return fail("--odds needs a whole number of spins of at least 1, not " +
                                *inlineValue);
                cl.oddsSpins = *n;
            } else if (i + 1 < args.size()) {
                // A number that follows is the count, even a wrong one: "--odds 0" is an
                // error, not an unknown option "0".
                if (auto n = parseNumber<int64_t>(args[i + 1])) {
                    if (*n < 1)
                        return fail("--odds needs a whole number of spins of at least 1, not " +
                                    args[i + 1]);
                    cl.oddsSpins = *n;
                    // The count has been used, so step over it: in "--odds 1000 --json" the loop
                    // goes on at --json. In "--odds 1000x" i stays put, and the next turn reports
                    // 1000x as unknown.
                    ++i;
                }
            }
        } else {
            return fail("unknown option: " + args[i]);
        }
    }
    // Checked after the loop so that the two options may come in either order.
    if (cl.screenshotAt && cl.screenshot.empty())
        return fail("--screenshot-at needs --screenshot FILE");
    return {cl, {}};
}

}  // namespace game
