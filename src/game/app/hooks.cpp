#include "game/app/hooks.h"

#include <utility>

#include "engine/app/app.h"
#include "engine/scenes/scene_manager.h"
#include "game/utilities/developer_log.h"

namespace game {

namespace {

void missing(const char* what) {
    utility::print("no game-server client installed:", what);
}

// The stand-in of a module the build does not have.
class MissingModule final : public StartupModule {
  public:
    explicit MissingModule(ModuleName name) : name_(name) {}
    void load(engine::App&) override { utility::print("module not available:", moduleName(name_)); }

  private:
    ModuleName name_;
};

}  // namespace

void MachineEntry::enterMachineScene(engine::App& app, const std::string& levelPath) {
    // Without a "core" scene this logs and returns, so the current scene stays as it is.
    if (!app.scenes().hasScene("core")) {
        missing("the machine scene core");
        return;
    }
    engine::SceneOptions options;
    options.params.set("levelPath", levelPath);
    app.scenes().gotoScene("core", std::move(options));
}

void MachineEntry::onSplashSceneHide() {
    missing("onSplashSceneHide");
}

bool MachineEntry::reelsSpinning() const {
    return false;
}

bool ServerCalls::available() const {
    return false;
}

void ServerCalls::load(engine::App&) {
    missing("utilities/networkcalls");
}

void ServerCalls::submitUsersData(bool, bool) {
    missing("submitUsersData");
}

void ServerCalls::restoreUsersData() {
    missing("restoreUsersData");
}

void ServerCalls::getMachineConfigs() {
    missing("getMachineConfigs");
}

void ServerCalls::showSupportOverlay() {
    utility::print("support button tapped: no game-server client installed");
}

const char* moduleName(ModuleName name) {
    switch (name) {
        case ModuleName::onScreenLog:
            return "utilities/onscreenprint";
        case ModuleName::notifications:
            return "notifications";
        case ModuleName::socialLogin:
            return "social login";
        case ModuleName::adClass:
            return "utilities/adClass";
    }
    return "";
}

StartupHooks::StartupHooks()
    : machine_(std::make_unique<MachineEntry>()), server_(std::make_unique<ServerCalls>()) {
    // The index is cast straight to ModuleName, so kModules must match the number of enumerators,
    // whose values have to run from 0 without gaps.
    for (int i = 0; i < kModules; ++i)
        modules_[i] = std::make_unique<MissingModule>(static_cast<ModuleName>(i));
}

StartupHooks::~StartupHooks() = default;
// Moving empties the source's pointers, so a moved-from object must not be asked for a module, the
// machine or the server until it is assigned again.
StartupHooks::StartupHooks(StartupHooks&&) noexcept = default;
StartupHooks& StartupHooks::operator=(StartupHooks&&) noexcept = default;

void StartupHooks::load(ModuleName name, engine::App& app) const {
    modules_[static_cast<int>(name)]->load(app);
}

void StartupHooks::provide(std::unique_ptr<MachineEntry> machine) {
    if (machine) machine_ = std::move(machine);
}

void StartupHooks::provide(std::unique_ptr<ServerCalls> server) {
    if (server) server_ = std::move(server);
}

// The old module dies here, so a reference taken earlier from module() for this name no longer
// holds.
void StartupHooks::provide(ModuleName name, std::unique_ptr<StartupModule> module) {
    if (module) modules_[static_cast<int>(name)] = std::move(module);
}

}  // namespace game
