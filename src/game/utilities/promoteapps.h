#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/store.h"

namespace engine {
class App;
}

namespace game::core {
struct Services;
}

// `utilities/promoteapps`: house ads for the maker's other apps. It picks the package to
// promote from `promotedApps` of the player record and, when the player accepts, opens the
// store on it and pays 10000 credits and an hour of double credits.
namespace game::promoteapps {

inline constexpr double kRewardDelayMs = 1000;
inline constexpr int kRewardCredits = 10000;
inline constexpr int kRewardDoubleCreditsSeconds = 3600;

// A package name as the stores have them: two or more dot-separated parts, each a letter
// followed by letters, digits or '_' (at most 255 characters). Nothing else reaches the store.
bool validPackageName(std::string_view name);

// A picture of a house ad: a relative path of plain parts inside the documents directory (no
// "..", no absolute path, no hidden or odd characters), as an absolute path there; nullopt
// when the name is not one.
std::optional<std::filesystem::path> documentsPicture(const std::filesystem::path& documents,
                                                      std::string_view filename);

// The promotion state of a package ("notSeen", "notInstalled", "installed", "closed"); empty
// when it has none.
std::string stateOf(const std::string& packageName);
void setState(const std::string& packageName, const std::string& state);

// False on an Apple device; else a package in the state "notSeen" (or false).
std::optional<std::string> getHouseAdPackageNamePopup();
// False on an Apple device; else a package in the state "notInstalled" or "notSeen".
std::optional<std::string> getHouseAdPackageNameMenuItem();

// Accepting an offer. The app owns the reward's timer, so an overlay that hides at once
// cannot take it along; the state is "installed" at the first accept, so a second accept
// before the reward is paid pays nothing.
class HouseAds {
  public:
    HouseAds(core::Services& services, engine::UrlOpener opener);
    ~HouseAds();
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    // Opens the store on the package and pays the reward 1000 ms later, at rest. False when
    // the package name is not one or was accepted already.
    bool openStore(const std::string& packageName);

  private:
    core::Services& services_;
    engine::UrlOpener opener_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Registers `scenes/adPromote` with the machine, its offers accepted through house ads that
// live as long as the machine's services. Nothing shows it by itself. Store pages open through
// the opener (empty: the desktop's, SDL_OpenURL).
void install(core::Services& services, engine::UrlOpener opener = {});

}  // namespace game::promoteapps
