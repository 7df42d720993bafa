#include <cstdio>
#include <ctime>
#include <memory>

#include "engine/app/app.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/command_line.h"
#include "game/app/demo_scene.h"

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

    engine::AppConfig config;
    config.headless = cl.headless;
    config.resourceDir = cl.resourcesDir;
    config.documentsDir = cl.documentsDir;
    config.seed = cl.seed ? *cl.seed : static_cast<uint64_t>(std::time(nullptr));

    int code = 0;
    try {
        engine::App app(config);
        app.scenes().registerScene(game::DemoScene::kName,
                                   [] { return std::make_unique<game::DemoScene>(); });
        app.scenes().gotoScene(game::DemoScene::kName);
        app.run(cl.frames ? *cl.frames : -1);
        if (!cl.screenshot.empty() && !app.screenshot(cl.screenshot)) code = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanti: %s\n", e.what());
        return 1;
    }
    return code;
}
