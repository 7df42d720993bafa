#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Build settings: one place with the defaults, overridable by a settings file (a JSON object
// of name -> text) and then by command-line values. The defaults give a complete offline game:
// an empty server address means the service is not contacted.
// Why a settings file named on the command line cannot be read ("" when it is a file).
std::string settingsFileProblem(const std::filesystem::path& path);

struct Settings {
    std::string gameServerUrl;  // base URL of the game server; "" = offline
    std::string analyticsUrl;   // base URL of the analytics (Countly) server; "" = off
    std::string avatarUrl;      // base URL of the avatar image server; "" = built-in avatars only
    std::string analyticsKey;   // analytics app key, 40 lowercase hex digits (secret)
    std::string facebookAppId;  // social sign-in application id
    std::string serverAdminToken;  // the game server's debug endpoints (secret)
    std::string socialTestName;    // desktop sign-in stand-in: the identity it signs in
    std::string socialTestEmail;
    std::string privacyPolicyUrl = "https://orvanti.example/privacy";
    std::string debugUserName = "Gsyhdq73309";  // this player name turns debug mode on (secret)
    std::string packageId = "com.orvanti.slots";
    std::string adConsent = "true";     // advertising consent passed to the ad service
    std::string desktopAds = "normal";  // desktop ad stand-in: normal, fail, never-close, not-ready

    struct Field {
        std::string_view name;
        std::string Settings::*member;
        bool secret;
        std::string_view meaning;
    };
    // Every setting with its file / command-line name, in documentation order.
    static const std::vector<Field>& fields();

    // Sets one setting by name. False (and nothing changes) for an unknown name or a value
    // the setting does not accept.
    bool set(std::string_view name, std::string_view value);

    // Applies a settings file. A missing file changes nothing and is not an error; a file
    // that is not a JSON object, or an entry that is unknown or not text, is skipped with a
    // log line that names the entry but never shows its value. False when the file exists
    // but could not be used at all.
    bool applyFile(const std::filesystem::path& path);

    // Applies "name=value" overrides (from the command line) in order; returns the ones
    // that were rejected.
    std::vector<std::string> applyOverrides(const std::vector<std::string>& assignments);

    // The values no log line may show (the non-empty secret settings).
    std::vector<std::string> secretValues() const;

    // One line per setting for diagnostics, secrets shown as "(set)" / "(unset)".
    std::string describe() const;
};

}  // namespace game
