#pragma once

#include <memory>
#include <string>

namespace engine {
class App;
}

// Where start-up meets modules that a build may leave out: the machine scene, the game-server
// client and the modules start-up loads (on-screen log, notifications, social login, ad
// wrapper). Each is an object that is always there: a module linked in provides its own in
// place of the stand-in, whose operations only say in the developer log that it is missing, so
// the game starts and plays offline without them.
namespace game {

// The machine scene, as start-up reaches it.
class MachineEntry {
  public:
    virtual ~MachineEntry() = default;
    // Enters the machine scene with the scene parameter levelPath; the stand-in enters a scene
    // registered as "core", if there is one.
    virtual void enterMachineScene(engine::App& app, const std::string& levelPath);
    // The splash overlay has gone (`onSplashSceneHide`).
    virtual void onSplashSceneHide();
    // The machine's `areReelsSpinning` (developer key "p", the menu).
    virtual bool reelsSpinning() const;
};

// The game-server client's operations that start-up, the HUD and the overlays call.
class ServerCalls {
  public:
    virtual ~ServerCalls() = default;
    // Whether a client is there at all (screens hide what needs one).
    virtual bool available() const;
    virtual void load(engine::App& app);
    virtual void submitUsersData(bool openLeaderboard, bool showNotices);
    virtual void restoreUsersData();
    virtual void getMachineConfigs();
    virtual void showSupportOverlay();
};

// A module start-up loads.
class StartupModule {
  public:
    virtual ~StartupModule() = default;
    virtual void load(engine::App& app) = 0;
};

enum class ModuleName { onScreenLog, notifications, socialLogin, adClass };
const char* moduleName(ModuleName name);  // "utilities/onscreenprint", ...

class StartupHooks {
  public:
    StartupHooks();
    ~StartupHooks();
    StartupHooks(StartupHooks&&) noexcept;
    StartupHooks& operator=(StartupHooks&&) noexcept;

    MachineEntry& machine() const { return *machine_; }
    ServerCalls& server() const { return *server_; }
    // Loads a module, or says in the developer log that the build has none.
    void load(ModuleName name, engine::App& app) const;
    // The module in place: the build's own, or the stand-in.
    StartupModule& module(ModuleName name) const { return *modules_[static_cast<int>(name)]; }

    // A module puts its object in place of the stand-in; null keeps what is there.
    void provide(std::unique_ptr<MachineEntry> machine);
    void provide(std::unique_ptr<ServerCalls> server);
    void provide(ModuleName name, std::unique_ptr<StartupModule> module);

  private:
    static constexpr int kModules = 4;
    std::unique_ptr<MachineEntry> machine_;
    std::unique_ptr<ServerCalls> server_;
    std::unique_ptr<StartupModule> modules_[kModules];
};

}  // namespace game
