/*
 * Runs the overlay where the player signs in through the social-login service or goes on as a
 * guest. A tap on the sign-in image starts a login; its session event leads to a request for the
 * e-mail field, and the answer stores the address, grants the credits if the address is new, asks
 * for a restore, saves and hides the overlay. The service lives in the globals and is put there by
 * the start-up module, so that module must load before a sign-in tap can do anything. Either way
 * out sets closing_, after which further taps and events change nothing.
 */
#include "game/scenes/facebooklogin.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/display/image.h"
#include "engine/files/files.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "engine/social/social_login.h"
#include "game/app/globals.h"
#include "game/app/hooks.h"
#include "game/core/scene.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/networkcalls.h"

namespace game::scenes {

namespace {

// Only "email" is asked for: it is all the sign-in reads.
const std::vector<std::string> kPermissions = {"email"};

// A record without the member, or with something other than an array there, counts as having no
// addresses yet. Entries that are not strings are passed over before get, which would throw on
// them.
bool bonusAlreadyGiven(const records::PlayerRecord& record, const std::string& email) {
    const auto* given = record.other(kSignInBonusMember);
    if (!given || !given->is_array()) return false;
    return std::any_of(given->begin(), given->end(), [&email](const records::Json& entry) {
        return entry.is_string() && entry.get<std::string>() == email;
    });
}

}  // namespace

void facebookSignin(engine::App& app) {
    auto& scenes = app.scenes();
    // The scene is registered on the first call only; later calls reuse that registration.
    if (!scenes.hasScene(kFacebookLoginScene))
        scenes.registerScene(kFacebookLoginScene,
                             [] { return std::make_unique<FacebookLoginScene>(); });
    if (scenes.overlayShown()) scenes.hideOverlay();
    engine::SceneOptions options;
    options.isModal = true;
    options.effect = engine::SceneEffect::fade;
    options.timeMs = 300;
    scenes.showOverlay(kFacebookLoginScene, std::move(options));
}

void installSocialHooks(StartupHooks& hooks) {
    // The social-login plugin, loaded by start-up: it reports the install on load.
    struct SocialLogin final : StartupModule {
        void load(engine::App& app) override {
            Globals& g = globals();
            std::optional<engine::DesktopSocialLogin::Identity> identity;
            // One of the two test values is enough to make an identity; with both empty the
            // service is built without one.
            if (!g.settings.socialTestName.empty() || !g.settings.socialTestEmail.empty())
                identity = engine::DesktopSocialLogin::Identity{g.settings.socialTestName,
                                                                g.settings.socialTestEmail};
            g.socialLogin = std::make_shared<engine::DesktopSocialLogin>(app, std::move(identity));
            g.socialLogin->publishInstall(g.settings.facebookAppId);
        }
    };
    hooks.provide(ModuleName::socialLogin, std::make_unique<SocialLogin>());
}

void FacebookLoginScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    auto background = d.newImage(&view(), "images/facebook/facebook.jpg");
    background->setAnchor(0, 0);
    background->setPosition(0, 0);
    signIn_ = d.newImage(&view(), "images/facebook/facebook-login-btn.png", 360, 750);
    guest_ = d.newImage(&view(), "images/facebook/play-as-guest-btn.png", 360, 950);

    signIn_->onTap([this](const engine::TapEvent&) {
        auto& social = globals().socialLogin;
        if (!social || closing_) return true;
        // The login answers later, perhaps when this scene no longer exists. The callback holds
        // only a weak reference to the scene's lifetime and checks it before it touches this.
        std::weak_ptr<const void> alive = lifetime();
        social->login(globals().settings.facebookAppId, kPermissions,
                      [this, alive](const engine::SocialEvent& event) {
                          if (alive.lock()) onSocialEvent(event);
                      });
        return true;
    });
    guest_->onTap([this](const engine::TapEvent&) {
        if (closing_) return true;
        // Set before the fade starts, so that a second tap, or a login answer arriving during
        // those 300 ms, is ignored.
        closing_ = true;
        app().scenes().hideOverlay(engine::SceneEffect::fade, 300);
        return true;
    });
    // The back key has no effect here, and must not reach the handler that ends the game.
    keep(app().input().addKeyListener([](const engine::KeyEvent& key) { return key.isBack; }));
}

// Handles both steps of the sign-in: the login session first, then the answer to the "me" request.
// An error, or an answer without a usable address, returns with closing_ still false, so the
// overlay stays up and the player can tap again.
void FacebookLoginScene::onSocialEvent(const engine::SocialEvent& event) {
    if (closing_) return;
    auto& social = globals().socialLogin;
    if (event.type == "session" && event.phase == "login" && !event.isError) {
        if (social) social->request("me", "GET", {{"fields", "email"}});
        return;
    }
    if (event.type != "request" || event.isError) return;
    // Text that does not parse becomes a null value, which the is_object test on the next line
    // turns away.
    const auto answer = engine::parseJson(event.response).value_or(nlohmann::ordered_json());
    if (!answer.is_object() || !answer.contains("email") || !answer["email"].is_string()) return;
    const std::string email = answer["email"].get<std::string>();
    if (email.empty()) return;

    Globals& g = globals();
    g.storeTable.emailAddress = email;
    // The credits come once per address: signing in again with it grants nothing more.
    if (!bonusAlreadyGiven(g.storeTable, email)) {
        // Works on a copy of the stored list, or on a new array if the member is missing or of
        // another type; setOther then puts the whole list back.
        records::Json given = g.storeTable.other(kSignInBonusMember) &&
                                      g.storeTable.other(kSignInBonusMember)->is_array()
                                  ? *g.storeTable.other(kSignInBonusMember)
                                  : records::Json::array();
        given.push_back(email);
        g.storeTable.setOther(kSignInBonusMember, std::move(given));
        g.wallet.grant(Credits(kSignInCredits), "signIn");
        // The HUD shows the new balance now, not at the next spin or restore.
        core::updateEverything();
    }
    g.storeTable.accountRestored = false;
    if (auto* calls = networkcalls::client()) calls->restoreUsersData();
    // Comes after the address, the list and the grant have been changed, and runs for a repeated
    // address too.
    g.saves.saveAt(SaveOccasion::playerChange);
    closing_ = true;
    app().scenes().hideOverlay(engine::SceneEffect::fade, 300);
}

}  // namespace game::scenes
