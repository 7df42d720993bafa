#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class App;

// What the social-login service tells its listener.
struct SocialEvent {
    std::string type;   // "session", "request" or "dialog"
    std::string phase;  // session: "login", "loginFailed", "loginCancelled"
    bool isError = false;
    std::string response;  // request: the JSON text of the answer
    std::string errorMessage;
};

// Social sign-in: log in, ask the social graph about the signed-in person, report the app's
// installation. Every answer comes later, on the main thread, to the listener given at login.
class SocialLogin {
  public:
    using Listener = std::function<void(const SocialEvent&)>;
    virtual ~SocialLogin() = default;
    virtual void login(const std::string& appId, const std::vector<std::string>& permissions,
                       Listener listener) = 0;
    virtual void request(const std::string& path, const std::string& method,
                         const std::map<std::string, std::string>& params) = 0;
    virtual void publishInstall(const std::string& appId) = 0;
};

// The desktop has no social-login plugin. This stand-in signs in one test identity given by the
// settings, and fails to sign in when there is none, so both paths of a sign-in screen run.
// Graph requests for "me" answer with the fields asked for (and "id") that the identity has.
class DesktopSocialLogin final : public SocialLogin {
  public:
    struct Identity {
        std::string name;
        std::string email;  // empty: the person does not share it
    };
    DesktopSocialLogin(App& app, std::optional<Identity> identity);
    ~DesktopSocialLogin() override;

    void login(const std::string& appId, const std::vector<std::string>& permissions,
               Listener listener) override;
    void request(const std::string& path, const std::string& method,
                 const std::map<std::string, std::string>& params) override;
    void publishInstall(const std::string& appId) override;

    int installsReported() const { return installs_; }
    const std::vector<std::string>& permissionsAsked() const { return permissions_; }

  private:
    void later(SocialEvent event);

    App& app_;
    std::optional<Identity> identity_;
    Listener listener_;
    bool signedIn_ = false;
    int installs_ = 0;
    std::vector<std::string> permissions_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace engine
