#include "game/app/autoplay_run.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/files/files.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/core/autoplay.h"
#include "game/core/scene.h"

namespace game {

namespace {
constexpr double kMomentPatienceMs = 30000;

// The machine's notice ("reeldata.json MISSING") with what is wrong with the file named.
std::string whyNotLoaded(const std::string& notice) {
    static const std::pair<const char*, const char*> kFiles[] = {
        {"machinedata.json", "machinedata.json"},
        {"winningcombos.json", "winningcombos.json"},
        {"reeldata.json", "reeldata.json"},
        {"oddsData.json", "odds.json"}};
    const Globals& g = globals();
    for (const auto& [shown, name] : kFiles) {
        if (notice.rfind(shown, 0) != 0) continue;
        const auto path = g.resourceDirectory / "machines" /
                          (g.levelPath.empty() ? g.machineName : g.levelPath) / name;
        const std::string where = path.string();
        const auto text = engine::readFile(path);
        if (!text) return notice + ": " + where + " cannot be read";
        const auto json = engine::parseJson(*text);
        if (!json) return notice + ": " + where + " is not valid JSON";
        if (!json->is_object()) return notice + ": " + where + " does not hold a JSON object";
        return notice + ": " + where + " lacks what the machine needs";
    }
    return notice;
}
}  // namespace

int runAutoplay(AppOptions options, int64_t spins) {
    int64_t played = -1;
    std::vector<std::string> whyNoMachine;
    const bool toMoment = options.screenshotAt.has_value();
    const bool stay = options.stayAfterAutoplay;
    options.afterStartup = [spins, &played, &whyNoMachine, toMoment,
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
        return std::shared_ptr<void>(nullptr, [autoplay, &played, &whyNoMachine](void*) mutable {
            played = autoplay->spinsStarted();
            autoplay.reset();
            // A machine that did not load plays nothing: say why, not only how much.
            if (const core::CoreScene* scene = globals().machineScene;
                scene && !scene->definitionLoad().ready()) {
                for (const auto& line : scene->definitionLoad().log) whyNoMachine.push_back(line);
                for (const auto& notice : scene->definitionLoad().notices)
                    whyNoMachine.push_back(whyNotLoaded(notice));
            }
        });
    };
    int code = runApp(options);
    if (code != 0) return code;
    for (const auto& line : whyNoMachine)
        std::fprintf(stderr, "orvanti: the machine did not load: %s\n", line.c_str());
    if (played < spins) {
        std::fprintf(stderr, "orvanti: autoplay played %lld of %lld spins\n",
                     static_cast<long long>(played < 0 ? 0 : played),
                     static_cast<long long>(spins));
        code = 1;
    }
    return globals().saves.exitCode(code);
}

}  // namespace game
