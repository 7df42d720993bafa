#include "game/app/autoplay_run.h"

#include <cstdio>
#include <memory>

#include "engine/app/app.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/core/autoplay.h"

namespace game {

namespace {
constexpr double kMomentPatienceMs = 30000;
}

int runAutoplay(AppOptions options, int64_t spins) {
    int64_t played = -1;
    const bool toMoment = options.screenshotAt.has_value();
    const bool stay = options.stayAfterAutoplay;
    options.afterStartup = [spins, &played, toMoment,
                            stay](engine::App& app) -> std::shared_ptr<void> {
        std::shared_ptr<core::Autoplay> autoplay = core::startAutoplay(app, spins);
        // A run that ends at a chosen moment goes on after its spins until the moment comes,
        // or gives up a while after the machine has come to rest.
        if (toMoment)
            autoplay->onFinished = [&app] {
                app.timers().after(kMomentPatienceMs, [&app] {
                    std::fprintf(stderr, "orvanti: --screenshot-at never came\n");
                    app.quit();
                });
            };
        else if (stay)
            autoplay->onFinished = [] {};
        // Read when the session ends, while the app still exists.
        return std::shared_ptr<void>(nullptr, [autoplay, &played](void*) mutable {
            played = autoplay->spinsStarted();
            autoplay.reset();
        });
    };
    int code = runApp(options);
    if (code != 0) return code;
    if (played < spins) {
        std::fprintf(stderr, "orvanti: autoplay played %lld of %lld spins\n",
                     static_cast<long long>(played < 0 ? 0 : played),
                     static_cast<long long>(spins));
        code = 1;
    }
    return globals().saves.exitCode(code);
}

}  // namespace game
