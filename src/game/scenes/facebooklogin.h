#pragma once

#include <memory>
#include <string>

#include "engine/scenes/scene.h"

namespace engine {
class App;
class Image;
class SocialLogin;
struct SocialEvent;
}  // namespace engine

namespace game {
struct StartupHooks;
}

// The overlay `scenes/facebooklogin`: sign in with Facebook or go on as a guest. A sign-in that
// yields the player's e-mail address stores it, grants 5000 credits once per address and
// restores the record from the game server.
namespace game::scenes {

inline constexpr const char* kFacebookLoginScene = "scenes/facebooklogin";
inline constexpr int64_t kSignInCredits = 5000;
// The player-record member that lists the addresses that already had the sign-in credits.
inline constexpr const char* kSignInBonusMember = "signInBonusEmails";

// `facebookSignin`: hides the current overlay and shows the sign-in overlay with a fade.
void facebookSignin(engine::App& app);

// Start-up's social-login hook: makes the service (the desktop stand-in, from the settings'
// test identity) and reports the install through it.
void installSocialHooks(StartupHooks& hooks);

class FacebookLoginScene : public engine::Scene {
  public:
    void create(const engine::SceneParams& params) override;

    std::shared_ptr<engine::Image> signInButton() const { return signIn_; }
    std::shared_ptr<engine::Image> guestButton() const { return guest_; }

  private:
    void onSocialEvent(const engine::SocialEvent& event);
    bool closing_ = false;
    std::shared_ptr<engine::Image> signIn_;
    std::shared_ptr<engine::Image> guest_;
};

}  // namespace game::scenes
