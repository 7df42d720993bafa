/*
 * Answers sign-in and graph requests from one configured identity, without a network. login()
 * stores the listener and permissions that request() later relies on, and request() builds a JSON
 * answer from the identity. Both pass their event to later(), which delivers it from a zero-delay
 * timer, so the listener does not run inside the call that caused the event.
 */
#include "engine/social/social_login.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/app/app.h"
#include "engine/time/timers.h"

namespace engine {

DesktopSocialLogin::DesktopSocialLogin(App& app, std::optional<Identity> identity)
    : app_(app), identity_(std::move(identity)) {}

DesktopSocialLogin::~DesktopSocialLogin() = default;

void DesktopSocialLogin::later(SocialEvent event) {
    // The timer may outlive this object. Once alive_ is destroyed the lock fails, and listener_ is
    // not reached through the dangling this.
    std::weak_ptr<int> token = alive_;
    app_.timers().after(0, [this, token, event = std::move(event)] {
        // listener_ is looked up at firing time, so an event queued before a second login goes to
        // the newer listener.
        if (token.lock() && listener_) listener_(event);
    });
}

void DesktopSocialLogin::login(const std::string& appId,
                               const std::vector<std::string>& permissions, Listener listener) {
    (void)appId;
    listener_ = std::move(listener);
    permissions_ = permissions;
    signedIn_ = identity_.has_value();
    SocialEvent event;
    event.type = "session";
    if (signedIn_) {
        event.phase = "login";
    } else {
        event.phase = "loginFailed";
        event.isError = true;
        event.errorMessage = "no test identity is configured";
    }
    later(std::move(event));
}

void DesktopSocialLogin::request(const std::string& path, const std::string& method,
                                 const std::map<std::string, std::string>& params) {
    SocialEvent event;
    event.type = "request";
    if (!signedIn_ || path != "me" || method != "GET") {
        event.isError = true;
        event.errorMessage = signedIn_ ? "unknown request" : "not signed in";
        // Joined without escaping, which works because both messages are fixed texts without
        // quotes or backslashes.
        event.response = R"({"error":{"message":")" + event.errorMessage + R"("}})";
        later(std::move(event));
        return;
    }
    // A stable id for the identity, as the real graph gives one per person.
    nlohmann::json answer;
    // The modulo keeps the id to at most twelve digits.
    answer["id"] = std::to_string(std::hash<std::string>{}(identity_->name + identity_->email) %
                                  1'000'000'000'000ULL);
    std::string fields = "name";
    if (auto it = params.find("fields"); it != params.end()) fields = it->second;
    std::stringstream list(fields);
    std::string field;
    const bool mayShareEmail =
        std::find(permissions_.begin(), permissions_.end(), "email") != permissions_.end();
    while (std::getline(list, field, ',')) {
        // Drops the space after a comma: "name, email" splits into "name" and " email", and the
        // second becomes "email".
        field.erase(0, field.find_first_not_of(' '));
        if (field == "name") answer["name"] = identity_->name;
        if (field == "email" && mayShareEmail && !identity_->email.empty())
            answer["email"] = identity_->email;
    }
    event.response = answer.dump();
    later(std::move(event));
}

void DesktopSocialLogin::publishInstall(const std::string& appId) {
    // Nothing to report to on the desktop; counted so a test can see that start-up asked.
    (void)appId;
    ++installs_;
}

}  // namespace engine
