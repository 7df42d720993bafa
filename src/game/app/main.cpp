/*
 * Turns the command line into one run and its exit code. Parsing comes first: an error ends with 2
 * and help with 0, before any game state is touched. Otherwise main runs either the odds command
 * or the game, and an exception from either one is recorded and ends with 1.
 */
#include <cstdio>
#include <iostream>
#include <memory>

#include "game/app/autoplay_run.h"
#include "game/app/command_line.h"
#include "game/app/features.h"
#include "game/app/globals.h"
#include "game/app/platform_hooks.h"
#include "game/app/run_app.h"
#include "game/core/autoplay.h"
#include "game/core/odds_command.h"
#include "game/core/odds_command_prizes.h"
#include "game/core/scene.h"
#include "game/scenes/facebooklogin.h"
#include "game/utilities/countly.h"
#include "game/utilities/networkcalls.h"
#include "game/utilities/onscreenprint.h"

namespace {

int runOdds(const game::CommandLine& cl) {
    game::core::OddsCommandOptions odds;
    odds.resources = cl.resourcesDir;
    // Values missing from the command line get defaults here: kOddsSpins for the spins and 0 for
    // the threads.
    odds.spins = cl.oddsSpins.value_or(game::core::kOddsSpins);
    odds.seed = cl.seed;
    odds.threads = cl.threads.value_or(0);
    odds.json = cl.json;
    odds.plot = cl.plot;
    odds.cacheDir = game::core::defaultOddsCacheDir();
    return game::core::runOddsCommand(odds, std::cout, std::cerr);
}

int runGame(const game::CommandLine& cl) {
    // All hooks go in before runApp, which keeps the globals as it finds them and starts the game
    // through these hooks. Where two installers provide the same slot, the later one wins.
    game::core::installStartupHooks(game::globals().hooks, game::gameFeatures());
    game::installPlatformHooks(game::globals().hooks);
    game::networkcalls::installHooks(game::globals().hooks);
    game::scenes::installSocialHooks(game::globals().hooks);
    game::installOnScreenLogHooks(game::globals().hooks);
    game::AppOptions options = game::appOptions(cl);
    // A run whose last save of the records failed ends non-zero, window or not.
    if (!cl.autoplay) return game::globals().saves.exitCode(game::runApp(options));
    return game::runAutoplay(options, *cl.autoplay);
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = game::parseCommandLine(argc, argv);
    if (!parsed.options) {
        // Errors go to stderr with the usage text, while requested help goes to stdout.
        std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), game::usage().c_str());
        return 2;
    }
    const game::CommandLine& cl = *parsed.options;
    if (cl.help) {
        std::fputs(game::usage().c_str(), stdout);
        return 0;
    }
    try {
        return cl.odds ? runOdds(cl) : runGame(cl);
    } catch (const std::exception& e) {
        game::countly::recordFatalError(e.what());
        std::fprintf(stderr, "orvanti: %s\n", e.what());
        return 1;
    }
}
