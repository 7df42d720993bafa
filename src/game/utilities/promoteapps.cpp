/*
 * Chooses a house-ad package from the player record, opens its store page when the offer is
 * accepted and pays the reward later. The record's promotedApps object maps package names to
 * states; the pickers read it, and openStore writes "installed" there to mark an offer as taken.
 * The reward passes through a timer and then a wait for the machine to be at rest. install ties
 * one shared Offers object to the event hub and lets the overlay reach it through a weak pointer.
 */
#include "game/utilities/promoteapps.h"

#include <system_error>
#include <vector>

#include "engine/app/app.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/core/events.h"
#include "game/core/features.h"
#include "game/core/services.h"
#include "game/scenes/adPromote.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/save_policy.h"

namespace game::promoteapps {

namespace {

// Plain ASCII ranges, independent of the locale, so accented letters and other non-ASCII bytes are
// refused.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A simulator does not count, so house ads can be picked there.
bool applePlatform() {
    return globals().isIOS && !globals().isSimulator;
}

// The promotion states of the record; an absent or malformed member counts as none.
records::Json promoted() {
    // The result is a copy: changes to it reach the record only through setOther, as in setState.
    const records::Json* apps = globals().storeTable.other("promotedApps");
    return apps && apps->is_object() ? *apps : records::Json::object();
}

std::optional<std::string> pick(const std::vector<std::string>& states) {
    if (applePlatform()) return std::nullopt;
    std::optional<std::string> found;
    const records::Json apps = promoted();
    for (const auto& [name, state] : apps.items()) {
        // Names are checked here as well, so a malformed key in the record is never offered.
        if (!state.is_string() || !validPackageName(name)) continue;
        for (const auto& wanted : states)
            if (state.get<std::string>() == wanted) found = name;  // the last one wins
    }
    return found;
}

}  // namespace

bool validPackageName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    int parts = 0;
    size_t at = 0;
    // The <= lets a trailing dot yield one more, empty part, which is refused. "com.game" ends
    // after two parts with at = 9, past its size of 8.
    while (at <= name.size()) {
        size_t end = name.find('.', at);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(at, end - at);
        if (part.empty() || !isLetter(part.front())) return false;
        for (char c : part)
            if (!isLetter(c) && !isDigit(c) && c != '_') return false;
        ++parts;
        at = end + 1;
    }
    return parts >= 2;
}

// Checks the name as text first, then the resolved path, since a harmless-looking name can still
// lead through a link.
std::optional<std::filesystem::path> documentsPicture(const std::filesystem::path& documents,
                                                      std::string_view filename) {
    if (filename.empty() || filename.size() > 255) return std::nullopt;
    if (filename.front() == '/' || filename.front() == '\\') return std::nullopt;
    std::filesystem::path relative;
    size_t at = 0;
    // As in validPackageName, <= exposes an empty last part, so "ads/" is refused, and so is
    // "ads//a.png".
    while (at <= filename.size()) {
        size_t end = filename.find('/', at);
        if (end == std::string_view::npos) end = filename.size();
        const std::string_view part = filename.substr(at, end - at);
        // No "..", no ".", no hidden file, no drive letter or backslash.
        if (part.empty() || part.front() == '.') return std::nullopt;
        for (char c : part)
            if (!isLetter(c) && !isDigit(c) && c != '_' && c != '-' && c != '.')
                return std::nullopt;
        relative /= std::string(part);
        at = end + 1;
    }
    // A link inside the documents directory may still point outside it.
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists and accepts a missing
    // rest, so a returned path does not prove that the picture is there.
    const auto base = std::filesystem::weakly_canonical(documents, ec);
    if (ec) return std::nullopt;
    const auto full = std::filesystem::weakly_canonical(base / relative, ec);
    if (ec) return std::nullopt;
    // With base /docs, /docs/ads/a.png gives "ads/a.png" and passes, while a link to /other/a.png
    // gives "../other/a.png" and is refused.
    const auto rel = full.lexically_relative(base);
    if (rel.empty() || rel.native().rfind("..", 0) == 0) return std::nullopt;
    return full;
}

std::string stateOf(const std::string& packageName) {
    const records::Json apps = promoted();
    const auto it = apps.find(packageName);
    return it != apps.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Rewrites the whole object with one entry changed; a malformed promotedApps is thereby replaced
// by a new one. Saving is left to the caller.
void setState(const std::string& packageName, const std::string& state) {
    records::Json apps = promoted();
    apps[packageName] = state;
    globals().storeTable.setOther("promotedApps", std::move(apps));
}

std::optional<std::string> getHouseAdPackageNamePopup() {
    return pick({"notSeen"});
}

std::optional<std::string> getHouseAdPackageNameMenuItem() {
    // The order of this list gives no precedence: if a "notInstalled" package is followed in the
    // record by a "notSeen" one, the latter is picked.
    return pick({"notInstalled", "notSeen"});
}

// An empty opener is replaced here, so openStore can call opener_ without a check.
HouseAds::HouseAds(core::Services& services, engine::UrlOpener opener)
    : services_(services), opener_(opener ? std::move(opener) : engine::systemUrlOpener()) {}

HouseAds::~HouseAds() = default;

bool HouseAds::openStore(const std::string& packageName) {
    if (!validPackageName(packageName)) {
        utility::print("house ad: not a package name; nothing opened");
        return false;
    }
    // Installed at the first accept: a second accept pays nothing.
    if (stateOf(packageName) == "installed") return false;
    // The state is set and saved before the store opens, so the mark is already stored when the
    // player leaves the game.
    setState(packageName, "installed");
    globals().saves.saveAt(SaveOccasion::playerChange);
    const std::string url = engine::storePageUrl(packageName);
    // A page that does not open is only logged; the reward still follows and the result is true.
    if (url.empty() || !opener_(url)) utility::print("house ad: the store page did not open");

    // Both callbacks test this pointer, because the object may go during the delay or during the
    // wait for rest.
    std::weak_ptr<int> alive = alive_;
    services_.app.timers().after(kRewardDelayMs, [this, alive, packageName] {
        if (alive.expired()) return;
        services_.whenAtRest("house ad " + packageName, [this, alive] {
            if (alive.expired()) return;
            services_.features.powerUps().runPowerupItem(
                "doubleCredits", core::FeatureJson(kRewardDoubleCreditsSeconds));
            // The grant comes before the text update and the save, so that both take in the new
            // credits.
            globals().wallet.grant(Credits(kRewardCredits), "house ad");
            services_.machine.updateTextFields();
            globals().saves.saveAt(SaveOccasion::playerChange);
        });
    });
    return true;
}

namespace {

// The overlay's side of the house ads: an accepted offer opens the store.
class Offers final : public scenes::adpromote::HouseAdOffers {
  public:
    Offers(core::Services& services, engine::UrlOpener opener)
        : ads_(services, std::move(opener)) {}
    // The result is dropped: the overlay is not told when an offer was refused.
    void accept(const std::string& packageName) override { ads_.openStore(packageName); }

  private:
    HouseAds ads_;
};

}  // namespace

void install(core::Services& services, engine::UrlOpener opener) {
    auto offers = std::make_shared<Offers>(services, std::move(opener));
    // Once install returns, the copy captured by the event handler is the one strong reference
    // left; the handler itself does nothing.
    std::weak_ptr<Offers> weak = offers;
    // The machine's event hub keeps the house ads alive for as long as the machine.
    services.events.on<core::MachineAtRest>([offers](const core::MachineAtRest&) {}).release();
    services.overlays.add(scenes::adpromote::AdPromoteScene::kName,
                          [weak]() -> std::unique_ptr<engine::Scene> {
                              auto live = weak.lock();
                              if (!live) return nullptr;
                              // The scene gets a plain reference and live ends with this call, so
                              // the scene relies on the event hub to keep the offers alive.
                              return std::make_unique<scenes::adpromote::AdPromoteScene>(*live);
                          });
}

}  // namespace game::promoteapps
