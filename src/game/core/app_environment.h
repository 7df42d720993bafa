#pragma once

#include "game/core/machine/environment.h"

// The machine's environment as the running game fills it: the globals' records, save policy,
// sound manager, toasts, fonts and random generator, and the app's scene manager.
namespace game::core {

class AppEnvironment : public MachineEnvironment {
  public:
    records::PlayerRecord& store() override;
    records::DeviceRecord& device() override;
    SavePolicy& saves() override;
    int64_t sessionStartSpins() const override;
    std::string font(std::size_t oneBased) const override;
    engine::Random& random() override;
    Wallet& wallet() override;
    int64_t nowSeconds() override;

    void toast(const std::string& text, double durationMs) override;
    void playSound(const std::string& name) override;
    void playMachineSound(const std::string& name, bool playMultiple) override;
    void playLoopedSound(const std::string& name) override;
    void stopSound(const std::string& name) override;
    void mute() override;
    void unmute() override;
    void saveRecords() override;
    bool showOverlay(const std::string& scene, bool fade) override;
    void submitUsersData(bool openLeaderboard, bool showNotices) override;

    engine::App* app = nullptr;  // the app whose scene manager shows the overlays
};

}  // namespace game::core
