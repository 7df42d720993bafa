#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {
class App;
class Random;
}  // namespace engine

namespace game {
class SavePolicy;
class Wallet;
}
namespace game::records {
struct PlayerRecord;
struct DeviceRecord;
}  // namespace game::records

// What the machine's presentation (reels, badges, HUD) reaches of the app, handed to it at
// creation: the two records, saving them, the sounds, toasts, fonts, the random generator, the
// overlays and the game server's upload. The scene hands the app's own (core/app_environment.h);
// a test may hand a recorder.
namespace game::core {

class MachineEnvironment {
  public:
    virtual ~MachineEnvironment() = default;

    // The player and the device record. Their credits move only through the wallet.
    virtual records::PlayerRecord& store() = 0;
    virtual records::DeviceRecord& device() = 0;
    // Writes the records at the game's save occasions.
    virtual SavePolicy& saves() = 0;
    // The spin count when this run started.
    virtual int64_t sessionStartSpins() const = 0;
    // Font k of the game's texts (1-based); empty when there is none.
    virtual std::string font(std::size_t oneBased) const = 0;
    virtual engine::Random& random() = 0;
    // The only way credits move.
    virtual Wallet& wallet() = 0;
    // The device's wall clock, in seconds since the epoch.
    virtual int64_t nowSeconds() = 0;

    // A toast notice; durationMs 0 keeps it until tapped.
    virtual void toast(const std::string& text, double durationMs) = 0;
    // Plays a registered sound effect once at volume 1 ("tap").
    virtual void playSound(const std::string& name) = 0;
    // Plays a machine sound at its own volume; playMultiple lets it overlap itself.
    virtual void playMachineSound(const std::string& name, bool playMultiple) = 0;
    // A sound that loops until stopped (the reels spinning), and the stop of any playing sound.
    virtual void playLoopedSound(const std::string& name) = 0;
    virtual void stopSound(const std::string& name) = 0;
    // The sound manager's mute and unmute (master volume and the "coreListener" intents).
    virtual void mute() = 0;
    virtual void unmute() = 0;
    // Saves the player and the device record after a change made on the HUD.
    virtual void saveRecords() = 0;
    // Shows an overlay modally (with a fade when asked); false when it does not exist yet.
    virtual bool showOverlay(const std::string& scene, bool fade) = 0;
    // The game server's submission of the player's data (the leaderboards button).
    virtual void submitUsersData(bool openLeaderboard, bool showNotices) = 0;

    // Whether the player allows particle effects and reel filters (`specialeffects`), and sound
    // effects (`soundeffects`).
    bool specialEffectsOn();
    bool soundEffectsOn();
};

}  // namespace game::core
