// Scene lifecycle order, overlay replacement and rebuilding, fades, parameters, variables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/render/pixels.h"
#include "engine/render/texture_cache.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "engine/time/tweens.h"

namespace {

using engine::SceneEffect;
using engine::ScenePhase;
using engine::TestApp;

// Shared by the Logged scenes and the tests' own handlers. ScenesTest empties it before each of
// its tests, and a test may clear it again partway so that its expectations cover only what
// follows.
std::vector<std::string> journal;
// The fixture does not empty this one, and the values carry no scene name, so a test has to clear
// it just before the transition it measures.
std::vector<float> steps;  // transitionStep() of every scene, in order

// Writes every lifecycle call to the journal as "<name>:<step>".
class Logged : public engine::Scene {
  public:
    void create(const engine::SceneParams& params) override {
        // The value of "n" is appended only when it was passed: n = 7 gives "popup:create7", no
        // parameter gives plain "popup:create".
        journal.push_back(name() + ":create" +
                          (params.has("n") ? std::to_string(params.value("n", 0)) : ""));
        // Shows whether a scene's timers end with it: a scene gone before its first 1000 ms must
        // never write this entry.
        after(1000, [this] { journal.push_back(name() + ":timer"); });
        // Centred on (360, 640), so it spans 310 to 410 across and 590 to 690 down; a test that
        // taps the scene has to aim inside that.
        auto box = app().display().newRect(&view(), 360, 640, 100, 100);
        box->onTap([this](const engine::TapEvent&) {
            // Most tests set no hook, and calling an empty std::function would throw.
            if (onTap) onTap(*this);
            return true;
        });
    }
    void show(ScenePhase p) override {
        journal.push_back(name() + (p == ScenePhase::will ? ":show-will" : ":show-did"));
    }
    void hide(ScenePhase p) override {
        journal.push_back(name() + (p == ScenePhase::will ? ":hide-will" : ":hide-did"));
    }
    void destroy() override { journal.push_back(name() + ":destroy"); }
    void transitionStep(float shown) override { steps.push_back(shown); }

    // Belongs to one showing: each showing builds a new scene, so a test sets it after the scene
    // is up.
    std::function<void(Logged&)> onTap;
};

// The member t is built before the constructor's body runs, so the app already exists when the
// names are registered. Registering stores only a factory; no scene is made until a name is shown.
class ScenesTest : public ::testing::Test {
  protected:
    ScenesTest() {
        journal.clear();
        for (const char* n : {"core", "other", "popup", "menu"})
            t->scenes().registerScene(n, [] { return std::make_unique<Logged>(); });
    }
    engine::SceneManager& scenes() { return t->scenes(); }
    TestApp t;
};

// Nothing here advances the clock: without an effect each call runs all its phases before it
// returns. In a scene change the new scene is created before the old one hears that it will hide,
// and the old one is destroyed before the new one's did phase.
TEST_F(ScenesTest, LifecycleOrderOfScenesAndOverlays) {
    scenes().gotoScene("core");
    scenes().showOverlay("popup", {.params = engine::SceneParams().set("n", 7)});
    scenes().hideOverlay();
    scenes().gotoScene("other");
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "core:create", "core:show-will", "core:show-did", "popup:create7",
                           "popup:show-will", "popup:show-did", "popup:hide-will", "popup:hide-did",
                           "popup:destroy", "other:create", "core:hide-will", "other:show-will",
                           "core:hide-did", "core:destroy", "other:show-did"}));
    EXPECT_EQ(scenes().currentSceneName(), "other");
}

TEST_F(ScenesTest, ANewOverlayReplacesTheOneUpAndEveryShowingIsFresh) {
    scenes().gotoScene("core");
    scenes().showOverlay("popup");
    auto* first = scenes().overlay();
    journal.clear();
    scenes().showOverlay("menu");
    EXPECT_EQ(journal,
              (std::vector<std::string>{"popup:hide-will", "popup:hide-did", "popup:destroy",
                                        "menu:create", "menu:show-will", "menu:show-did"}));
    EXPECT_EQ(scenes().overlayName(), "menu");
    t.advance(100);  // the replaced scene is deleted at the end of the frame
    scenes().showOverlay("popup");
    EXPECT_NE(static_cast<void*>(scenes().overlay()), nullptr);
    (void)first;
    // Only the live overlay's timer fires; the replaced scenes' timers died with them.
    t.advance(1100);
    // Time since each creation: the second popup has lived 1100 ms and core 1200 ms, so each 1000
    // ms timer has fired once. The menu was replaced after 100 ms and the first popup at once, so
    // neither adds an entry.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "popup:timer"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "menu:timer"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "core:timer"), 1);
}

TEST_F(ScenesTest, FadesRunOnTheirOwnAndSurviveCancellingEveryTween) {
    scenes().gotoScene("core");
    scenes().showOverlay("popup", {.effect = SceneEffect::fade, .timeMs = 300, .isModal = true});
    auto& view = scenes().overlay()->view();
    EXPECT_FLOAT_EQ(view.alpha, 0.0f);
    // Half of the 300 ms, and the fade is linear, so the opacity is 150 / 300 = 0.5.
    t.advance(150);
    EXPECT_NEAR(view.alpha, 0.5f, 0.01f);
    // Game code may cancel every tween at any time. If the fade were one of them, the overlay
    // would stay half transparent and its did phase would never come.
    t->tweens().cancelAll();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "popup:show-did"), 0);
    t.advance(150);
    EXPECT_FLOAT_EQ(view.alpha, 1.0f);
    EXPECT_EQ(journal.back(), "popup:show-did");

    scenes().hideOverlay(SceneEffect::fade, 200);
    EXPECT_EQ(journal.back(), "popup:hide-will");
    // The overlay stops counting as shown when the fade out starts, although its scene lives on
    // until the 200 ms are over.
    EXPECT_FALSE(scenes().overlayShown());
    t.advance(100);
    EXPECT_EQ(journal.back(), "popup:hide-will");
    // Completes the 200 ms. The hide's did phase and the destroy follow in the same stretch, so
    // destroy is the last entry.
    t.advance(100);
    EXPECT_EQ(journal.back(), "popup:destroy");
}

// A scene that draws its own way in and out gets the steps instead of an opacity fade: rising to
// exactly 1 before its show's did phase, falling to exactly 0 before its hide's did phase.
TEST_F(ScenesTest, ASceneOwnTransitionIsSteppedOnTheFadeClock) {
    scenes().gotoScene("core");
    steps.clear();
    scenes().showOverlay("popup", {.effect = SceneEffect::scene, .timeMs = 300});
    EXPECT_FLOAT_EQ(scenes().overlay()->view().alpha, 1.0f) << "its opacity is left alone";
    t.advance(150);
    t->tweens().cancelAll();
    // 150 + 200 = 350 ms, a little more than the 300 ms asked for, so the last step falls inside
    // this stretch.
    t.advance(200);
    EXPECT_EQ(journal.back(), "popup:show-did");
    ASSERT_GE(steps.size(), 3u);
    EXPECT_FLOAT_EQ(steps.front(), 0.0f);
    EXPECT_FLOAT_EQ(steps.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));

    steps.clear();
    scenes().hideOverlay(SceneEffect::scene, 300);
    t.advance(150);
    ASSERT_FALSE(steps.empty());
    // Halfway through the fall. The tolerance of 0.06 is 18 ms of the 300, as steps come only with
    // frames.
    EXPECT_NEAR(steps.back(), 0.5f, 0.06f);
    EXPECT_EQ(journal.back(), "popup:hide-will");
    t.advance(200);
    EXPECT_FLOAT_EQ(steps.back(), 0.0f);
    // Read backwards the values must rise, which means that they never rose while the scene was
    // hiding.
    EXPECT_TRUE(std::is_sorted(steps.rbegin(), steps.rend()));
    EXPECT_EQ(journal.back(), "popup:destroy");
}

TEST_F(ScenesTest, AnOverlayMayHideItselfFromItsOwnHandler) {
    scenes().gotoScene("core");
    scenes().showOverlay("popup", {.isModal = true});
    // The cast holds because the fixture registers "popup" with a factory that makes a Logged.
    static_cast<Logged*>(scenes().overlay())->onTap = [this](Logged& self) {
        self.scenes().hideOverlay();
        // The scene object is still alive here; it is deleted at the end of the frame.
        journal.push_back(self.name() + ":after-hide");
        (void)this;
    };
    t.tapAt(360, 640);
    // Long enough for the frame to end and the scene to be deleted, but short of the 1000 ms
    // timers, which would otherwise write after the handler's entry.
    t.advance(50);
    EXPECT_EQ(journal.back(), "popup:after-hide");
    EXPECT_FALSE(scenes().overlayShown());
}

TEST_F(ScenesTest, SceneVariablesKeepTypedValues) {
    auto& vars = scenes().variables();
    vars.set("isFirstRun", true);
    vars.set("oldAcountID", "abc");
    int closed = 0;
    // Wrapped explicitly, because the lookup below asks for this very type and a bare lambda has a
    // type of its own.
    vars.set("isWebPopup", std::function<void()>([&] { ++closed; }));
    EXPECT_TRUE(vars.get<bool>("isFirstRun"));
    EXPECT_EQ(vars.get<std::string>("oldAcountID"), "abc");
    EXPECT_FALSE(vars.get<bool>("oldAcountID"));  // wrong type: the fallback
    EXPECT_TRUE(vars.get<bool>("missing", true));
    if (auto* fn = vars.find<std::function<void()>>("isWebPopup")) (*fn)();
    EXPECT_EQ(closed, 1);
    // Setting a name again replaces the value along with its type, so a lookup for the old type
    // now finds nothing.
    vars.set("isWebPopup", false);
    EXPECT_EQ(vars.find<std::function<void()>>("isWebPopup"), nullptr);
}

TEST_F(ScenesTest, ParametersCarryJsonAndCallbacks) {
    bool completed = false;
    class Splash : public engine::Scene {
      public:
        void create(const engine::SceneParams& p) override { time = p.value("splashTimer", 0); }
        void hide(ScenePhase phase) override {
            // hide runs once for each phase; without this test the callback would be called twice.
            if (phase == ScenePhase::did)
                if (auto* done = params().object<std::function<void()>>("onComplete")) (*done)();
        }
        int time = 0;
    };
    scenes().registerScene("splash", [] { return std::make_unique<Splash>(); });
    engine::SceneParams params;
    // The callback holds a reference to a local of the test, so it must run before the test
    // returns; hideOverlay below calls it directly.
    params.set("splashTimer", 4000).setObject("onComplete", std::function<void()>([&] {
                                                  completed = true;
                                              }));
    scenes().showOverlay("splash", {.params = params});
    EXPECT_EQ(static_cast<Splash*>(scenes().overlay())->time, 4000);
    scenes().hideOverlay();
    EXPECT_TRUE(completed);
    // A name that was never registered is reported by the return value.
    EXPECT_FALSE(scenes().showOverlay("nowhere"));
}

// A scene's pictures go from memory when it has gone, unless something else still shows them or
// the cache has room to keep them for the next showing.
class Pictured : public engine::Scene {
  public:
    void create(const engine::SceneParams&) override {
        app().display().newImage(&view(), "own.png", 100, 100);
        app().display().newImage(&view(), "shared.png", 300, 100);
        auto sheet = app().display().loadSpriteSheet("sheet.json");
        if (sheet) app().display().newImage(&view(), sheet, 1);
    }
};

TEST(SceneTextures, PicturesOnlyTheGoneSceneUsedAreDropped) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvanti-scene-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Pixels p;
    p.width = p.height = 8;
    p.rgba.assign(8 * 8 * 4, 255);
    for (const char* name : {"own.png", "shared.png", "sheet.png"})
        ASSERT_TRUE(p.savePng(dir / name));
    ASSERT_TRUE(engine::writeFileAtomic(
        dir / "sheet.json",
        R"({"frames": [{"filename": "a", "frame": {"x": 0, "y": 0, "w": 8, "h": 8}}],
            "meta": {"image": "sheet.png"}})"));
    {
        // The app lives in an inner block so that it is gone before its resource directory is
        // removed.
        TestApp t(TestApp::Options{.resourceDir = dir});
        t->scenes().registerScene("pictured", [] { return std::make_unique<Pictured>(); });
        auto keep = t->display().newImage(nullptr, "shared.png", 0, 0);  // the game shows it too
        auto& cache = t->display().textures();
        cache.setKeepBytes(0);  // no room: what only the gone scene used goes
        t->scenes().showOverlay("pictured");
        t.frames(2);
        for (const char* name : {"own.png", "shared.png", "sheet.png"})
            EXPECT_TRUE(cache.holds(name)) << name;
        t->scenes().hideOverlay();
        // The hidden scene is deleted only at the end of a frame, and until then it still holds
        // its pictures.
        t.frames(2);
        EXPECT_FALSE(cache.holds("own.png"));
        EXPECT_FALSE(cache.holds("sheet.png"));
        EXPECT_TRUE(cache.holds("shared.png"));
        // Shown again, it loads them again.
        t->scenes().showOverlay("pictured");
        t.frames(2);
        EXPECT_TRUE(cache.holds("own.png"));
        EXPECT_FALSE(t.capture().empty());

        // Room for two of the 8 x 8 pictures (256 bytes each): the two let go last stay, the
        // oldest goes first.
        cache.setKeepBytes(2 * 256);
        // Lets go of own.png and sheet.png, 2 x 256 = 512 bytes, which just fits. shared.png is
        // still held by keep.
        t->scenes().hideOverlay();
        t.frames(2);
        EXPECT_TRUE(cache.holds("own.png"));
        EXPECT_TRUE(cache.holds("sheet.png"));
        keep->removeSelf();
        // The test's own pointer would keep the image, and with it the texture, in use even after
        // it left the display.
        keep.reset();
        cache.dropUnused();  // shared.png is let go now: the newest of three, so it stays
        EXPECT_TRUE(cache.holds("shared.png"));
        // Three pictures need 768 bytes and 512 are allowed, so exactly one goes. Which of the two
        // is left open, since both were let go together.
        EXPECT_EQ(cache.holds("own.png") + cache.holds("sheet.png"), 1) << "one of the older went";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
