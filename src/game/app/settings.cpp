/*
 * Drives everything from one table, fields(), which ties each setting's name to a member pointer,
 * a secret flag and its meaning. applyFile and applyOverrides both hand their entries to set, so a
 * value meets the same checks from either source, and the call made last wins. A refused entry
 * leaves the member as it was and is reported on stderr without its value. secretValues and
 * describe walk the same table, so the secret flag alone decides what gets masked.
 */
#include "game/app/settings.h"

#include <algorithm>
#include <cstdio>

#include "engine/files/files.h"

namespace game {

namespace {

// An empty text fails the length test, which is why set lets an empty key through before asking
// here. Capital A to F are refused too.
bool isAnalyticsKey(std::string_view value) {
    return value.size() == 40 && std::all_of(value.begin(), value.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Exact, case-sensitive match. The pointer leads into the static table of fields(), so it stays
// valid after the return; null means an unknown name.
const Settings::Field* findField(std::string_view name) {
    for (const auto& field : Settings::fields())
        if (field.name == name) return &field;
    return nullptr;
}

// Settings are read before the developer log is set up, so their problems go to stderr.
void warn(const std::string& line) {
    std::fprintf(stderr, "settings: %s\n", line.c_str());
}

}  // namespace

const std::vector<Settings::Field>& Settings::fields() {
    // Built once, on the first call. The rows hold member pointers rather than values, so one
    // table serves every Settings object. A new member needs a row here, or neither file nor
    // command line can reach it and describe leaves it out.
    static const std::vector<Field> kFields = {
        {"gameServerUrl", &Settings::gameServerUrl, false,
         "Base URL of the game server (backup and restore, leaderboards, rank, machine "
         "configurations, support page). Empty: the game plays offline."},
        {"analyticsUrl", &Settings::analyticsUrl, false,
         "Base URL of the analytics server (Countly protocol). Empty: no analytics."},
        {"avatarUrl", &Settings::avatarUrl, false,
         "Base URL of the avatar image server. Empty: only the built-in avatars."},
        {"analyticsKey", &Settings::analyticsKey, true,
         "Analytics application key, 40 lowercase hexadecimal digits. Secret."},
        {"facebookAppId", &Settings::facebookAppId, false,
         "Facebook application id for sign-in and install reporting. Empty: not configured."},
        {"serverAdminToken", &Settings::serverAdminToken, true,
         "Token of the game server's debug endpoints (user scores, delete user), sent by the "
         "leaderboards in debug mode. Secret."},
        {"socialTestName", &Settings::socialTestName, false,
         "Desktop sign-in stand-in: the name of the test identity it signs in."},
        {"socialTestEmail", &Settings::socialTestEmail, false,
         "Desktop sign-in stand-in: the e-mail address of that identity. Empty: sign-in fails."},
        {"privacyPolicyUrl", &Settings::privacyPolicyUrl, false,
         "Address of the privacy-policy page opened from the menu."},
        {"debugUserName", &Settings::debugUserName, true,
         "A player with this user name runs in debug mode. Secret."},
        {"packageId", &Settings::packageId, false,
         "Package identifier of the app (store page, server requests)."},
        {"adConsent", &Settings::adConsent, false,
         "Whether the player consented to personalised ads: \"true\" or \"false\"."},
        {"desktopAds", &Settings::desktopAds, false,
         "How the desktop's stand-in ads behave: \"normal\", \"fail\", \"never-close\" or "
         "\"not-ready\"."},
    };
    return kFields;
}

bool Settings::set(std::string_view name, std::string_view value) {
    const Field* field = findField(name);
    if (!field) return false;
    // Fields are told apart by member pointer, not by name. An empty key is accepted and clears
    // the setting; one of 39 digits is refused.
    if (field->member == &Settings::analyticsKey && !value.empty() && !isAnalyticsKey(value))
        return false;
    // Only the two exact words pass: "True", "1" or an empty text is refused and the earlier value
    // stays.
    if (field->member == &Settings::adConsent && value != "true" && value != "false") return false;
    if (field->member == &Settings::desktopAds && value != "normal" && value != "fail" &&
        value != "never-close" && value != "not-ready")
        return false;
    // The single write comes after all the checks, so a false return has changed nothing. It
    // copies the text, as the view may point into a temporary, like the one applyFile passes.
    this->*(field->member) = std::string(value);
    return true;
}

std::string settingsFileProblem(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload reports failure through the status instead of throwing. Links are
    // followed, so a link to a regular file passes.
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_regular_file(status)) return "";
    if (!std::filesystem::exists(status))
        return "the settings file " + path.string() + " does not exist";
    if (std::filesystem::is_directory(status))
        return path.string() + " is a directory, not a settings file";
    return "the settings file " + path.string() + " is not a regular file";
}

bool Settings::applyFile(const std::filesystem::path& path) {
    std::error_code ec;
    // A file that is not there counts as success here; settingsFileProblem is the stricter
    // question for a file that was asked for.
    if (!std::filesystem::exists(path, ec)) return true;
    const auto json = engine::readJsonFile(path);
    if (!json || !json->is_object()) {
        warn("ignoring " + path.string() + ": not a JSON object");
        return false;
    }
    for (const auto& [name, value] : json->items()) {
        // The type test must come first, because get<std::string> throws on anything but text.
        // With adConsent given as the bare JSON value true, the entry is skipped, while "true" in
        // quotes is applied. One bad entry does not stop the others or change the result.
        if (!value.is_string() || !set(name, value.get<std::string>()))
            warn("ignoring entry \"" + name + "\" of " + path.string());
    }
    return true;
}

std::vector<std::string> Settings::applyOverrides(const std::vector<std::string>& assignments) {
    std::vector<std::string> rejected;
    for (const auto& assignment : assignments) {
        // The first '=' splits, so a value may contain more of them: "avatarUrl=a=b" sets
        // avatarUrl to "a=b". "avatarUrl=" sets it to the empty text.
        const size_t eq = assignment.find('=');
        if (eq == std::string::npos) {
            // The whole text may be a mistyped secret: do not echo it.
            rejected.emplace_back();
            warn("ignoring a setting without '='");
            continue;
        }
        const std::string name = assignment.substr(0, eq);
        if (!set(name, std::string_view(assignment).substr(eq + 1))) {
            rejected.push_back(name);
            warn("ignoring setting \"" + name + "\"");
        }
    }
    return rejected;
}

std::vector<std::string> Settings::secretValues() const {
    std::vector<std::string> values;
    // These are copies taken now, so a secret set later is not among them. Empty ones are left out
    // because an empty text is found in any line.
    for (const auto& field : fields())
        if (field.secret && !(this->*(field.member)).empty())
            values.push_back(this->*(field.member));
    return values;
}

std::string Settings::describe() const {
    std::string out;
    for (const auto& field : fields()) {
        const std::string& value = this->*(field.member);
        out += std::string(field.name) + " = ";
        // A secret shows only whether it has a value; the quotes around the others make an empty
        // one visible as "".
        if (field.secret)
            out += value.empty() ? "(unset)" : "(set)";
        else
            out += "\"" + value + "\"";
        out += '\n';
    }
    return out;
}

}  // namespace game
