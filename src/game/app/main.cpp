#include <cstdio>
#include <iostream>
#include <memory>

#include "game/app/command_line.h"
#include "game/app/features.h"
#include "game/app/globals.h"
#include "game/app/run_app.h"
#include "game/core/autoplay.h"
#include "game/core/gift/platform_hooks.h"
#include "game/core/odds_command.h"
#include "game/core/scene.h"
#include "game/utilities/networkcalls.h"

namespace {

int runOdds(const game::CommandLine& cl) {
    game::core::OddsCommandOptions odds;
    odds.resources = cl.resourcesDir;
    odds.spins = cl.oddsSpins.value_or(game::core::kOddsSpins);
    odds.seed = cl.seed;
    odds.threads = cl.threads.value_or(0);
    odds.json = cl.json;
    return game::core::runOddsCommand(odds, std::cout, std::cerr);
}

int runGame(const game::CommandLine& cl) {
    game::core::installStartupHooks(game::globals().hooks, game::gameFeatures());
    game::gift::installPlatformHooks(game::globals().hooks);
    game::networkcalls::installHooks(game::globals().hooks);
    game::AppOptions options = game::appOptions(cl);
    if (!cl.autoplay) return game::runApp(options);

    // An autoplay is a check as much as a game: it fails when it could not play its spins (a
    // machine that does not load, a machine that stalls) or when the records were not saved.
    const int64_t spins = *cl.autoplay;
    int64_t played = -1;
    options.afterStartup = [spins, &played](engine::App& app) -> std::shared_ptr<void> {
        std::shared_ptr<game::core::Autoplay> autoplay = game::core::startAutoplay(app, spins);
        // Read when the session ends, while the app still exists.
        return std::shared_ptr<void>(nullptr, [autoplay, &played](void*) mutable {
            played = autoplay->spinsStarted();
            autoplay.reset();
        });
    };
    int code = game::runApp(options);
    if (code != 0) return code;
    if (played >= 0 && played < spins) {
        std::fprintf(stderr, "orvanti: autoplay played %lld of %lld spins\n",
                     static_cast<long long>(played), static_cast<long long>(spins));
        code = 1;
    }
    if (const int64_t failed = game::globals().saves.failures(); failed > 0) {
        std::fprintf(stderr, "orvanti: %lld saves of the records failed\n",
                     static_cast<long long>(failed));
        code = 1;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = game::parseCommandLine(argc, argv);
    if (!parsed.options) {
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
        std::fprintf(stderr, "orvanti: %s\n", e.what());
        return 1;
    }
}
