/*
 * Builds the machine scene and connects it to the app: start-up enters it through hooks, features
 * reach it through one adapter object, and app and system events are routed on to its parts.
 * Creation runs in a fixed order, from services and layers through files and definition to parts,
 * reels, HUD and features, and stops early when the definition lacks what the next step needs. The
 * shared tables are held by the globals, so they outlive a scene and are reset when it is
 * destroyed. As creation can stop halfway, operations on the parts check that they exist and
 * otherwise do nothing, or answer false or null.
 */
#include "game/core/scene.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/app/hooks.h"
#include "game/core/rules/odds.h"
#include "game/core/state.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace game::core {

namespace {

// Reads the current `levelPath`, so `create` sets that before it loads any machine file. With the
// folder "a", "images/bg.png" becomes "machines/a/images/bg.png".
std::string machinePath(const std::string& relative) {
    return "machines/" + globals().levelPath + "/" + relative;
}

bool soundOn() {
    return globals().storeTable.soundeffects;
}

// The device record holds the second at which the raised odds end. The comparison is strict: with
// an end of 1000 they still run at 999 and are over at 1000.
bool minigameOddsRunning() {
    return globals().wallClock().nowSeconds() < globals().deviceTable.minigameOddsIncrease;
}

// The payout's save: the credits after a mega-win celebration.
void saveRecords() {
    globals().saves.saveAt(SaveOccasion::megaWinCredited);
}

}  // namespace

// Made on first use, so callers need no set-up and may come before the scene. The globals own the
// object; callers get a reference to it.
SceneState& sceneState() {
    auto& state = globals().sceneState;
    if (!state) state = std::make_shared<SceneState>();
    return *state;
}

void resetSceneState() {
    // Assigns into the existing object instead of replacing it, so references taken from
    // `sceneState()` stay valid and see the start values.
    sceneState() = SceneState{};
}

const std::string& levelPath() {
    return globals().levelPath;
}

std::shared_ptr<engine::Group> mainSceneGroup() {
    return globals().mainSceneGroup;
}

const Json& overrides() {
    return globals().overrides;
}

// Points into the running scene's own load result, so it must not be kept beyond that scene. A
// definition that loaded without winning combos is still returned; only missing machine data gives
// null here.
const MachineDefinition* machineDefinition() {
    CoreScene* scene = globals().machineScene;
    if (!scene || scene->definitionLoad().stage == LoadStage::noMachineData) return nullptr;
    return &scene->definitionLoad().definition;
}

// An empty string means the grid is armed; otherwise the text says why it was refused.
std::string forceNextGrid(std::string_view text) {
    if (!globals().isDebug)
        return "a forced grid needs debug mode (--simulator, or the debug user name)";
    const MachineDefinition* definition = machineDefinition();
    if (!definition) return "the machine has not loaded";
    std::string error;
    const auto icons = ForcedGrid::parse(text, error);
    // Parsing and arming report through the same `error`. Arming runs only on a grid that parsed,
    // since the second test dereferences `icons`.
    if (!icons || !sceneState().tables.forcedGrid.arm(*definition, *icons, error)) return error;
    return {};
}

// The tables the overlays read, from the loaded definition.
void publishDefinition(const MachineDefinition& definition, SceneState& state) {
    // Reached from `setupReels` only once the load is ready. A creation that stopped earlier
    // leaves the start values here.
    state.number.reelColumns = definition.derived.reelColumns;
    state.number.reelRows = definition.derived.reelRows;
    state.number.maxWin = definition.derived.maxWin;
    state.tables.winningCombos = definition.winningCombos;
    state.tables.minComboForPayout = definition.derived.minComboForPayout;
}

void updateEverything() {
    if (CoreScene* scene = globals().machineScene) scene->updateEverything();
}

void registerMachineScene(engine::App& app, std::vector<FeatureInstall> features) {
    // The factory keeps the list and gives each scene a copy. Moving it out would leave a second
    // scene without features.
    app.scenes().registerScene(kMachineSceneName, [features = std::move(features)] {
        return std::make_unique<CoreScene>(features);
    });
}

bool enterMachineScene(engine::App& app, const std::string& path,
                       std::vector<FeatureInstall> features) {
    // The scene has to be registered before the manager is asked to go to it by name. The path
    // travels as a scene parameter, which `create` reads back.
    registerMachineScene(app, std::move(features));
    engine::SceneOptions options;
    options.params.set("levelPath", path);
    return app.scenes().gotoScene(kMachineSceneName, std::move(options));
}

void installStartupHooks(StartupHooks& hooks, std::vector<FeatureInstall> features) {
    // The machine as start-up reaches it.
    class SceneEntry final : public MachineEntry {
      public:
        explicit SceneEntry(std::vector<FeatureInstall> features)
            : features_(std::move(features)) {}
        void enterMachineScene(engine::App& app, const std::string& path) override {
            // The `core::` is needed: inside this class the bare name finds this method, not the
            // free function. The list is passed by copy, so the entry can be used again.
            core::enterMachineScene(app, path, features_);
        }
        void onSplashSceneHide() override {
            if (CoreScene* scene = globals().machineScene) scene->onSplashSceneHide();
        }
        // Without a scene nothing can be spinning, so start-up gets false.
        bool reelsSpinning() const override {
            const CoreScene* scene = globals().machineScene;
            return scene && scene->locked();
        }

      private:
        std::vector<FeatureInstall> features_;
    };
    hooks.provide(std::make_unique<SceneEntry>(std::move(features)));
}

// The machine's operations as the features reach them; before the machine is built (its files
// missing) they do nothing.
class CoreScene::SceneMachine final : public Machine,
                                      public PayoutControl,
                                      public RoundHandIns,
                                      public CelebrationsGone {
  public:
    // The scene owns this object through `machine_`, so the plain reference does not outlive its
    // target.
    explicit SceneMachine(CoreScene& scene) : scene_(scene) {}

    void runPayout(const Json& specialWinAmount) override {
        if (MachineParts* parts = built()) parts->winning.runPayout(specialWinAmount);
    }
    bool startMinigame() override {
        MachineParts* parts = built();
        // False both when the machine has no parts and when the launch itself answers false; a
        // caller cannot tell the two apart.
        return parts && parts->minigames.startMinigame();
    }
    void showFreeSpinPopup(double totalFreeSpins) override {
        if (MachineParts* parts = built()) parts->winning.showFreeSpinPopup(totalFreeSpins);
    }
    void coinExplode(int tier, double creditsWon) override {
        if (MachineParts* parts = built()) parts->winning.coinExplode(tier, creditsWon);
    }
    void updateTextFields() override {
        if (MachineParts* parts = built()) parts->hud.updateTextFields();
    }
    void updateDiamondBar() override {
        if (MachineParts* parts = built()) parts->hud.updateDiamondBar();
    }
    void updateEverything() override { scene_.updateEverything(); }
    bool isDoubleDiamonds() const override {
        const MachineParts* parts = built();
        return parts && parts->hud.isDoubleDiamonds();
    }
    bool isDoubleCredits() const override {
        const MachineParts* parts = built();
        return parts && parts->hud.isDoubleCredits();
    }
    bool spin() override {
        MachineParts* parts = built();
        return parts && parts->hud.spin();
    }
    // Without its parts the machine has no payout that could release it: nothing is held.
    void lock() override {
        if (MachineParts* parts = built()) parts->spin.hold();
    }
    bool locked() const override { return scene_.locked(); }
    bool isInMinigame() const override {
        const MachineParts* parts = built();
        return parts && parts->minigames.minigameUp();
    }
    // The switches live in the shared state, not in the parts, so they can be set even where
    // creation stopped early. The same holds for `state()`.
    DeveloperFlags& developerFlags() override { return sceneState().developer; }
    void saveRecords() override { core::saveRecords(); }
    SceneState& state() override { return sceneState(); }
    const MachineDefinition& definition() const override { return scene_.load_.definition; }
    std::shared_ptr<engine::Group> view() const override { return scene_.viewPtr(); }
    // One object stands behind all three interfaces, so a prize handed in here and a payout called
    // directly meet in the same `winning`.
    PayoutControl& payout() override { return *this; }
    RoundHandIns& handIns() override { return *this; }
    CelebrationsGone& celebrations() override { return *this; }

    // CelebrationsGone: an overlay that outlives the machine's parts hands back nothing.
    void celebrationGone() override {
        if (MachineParts* parts = built()) parts->winning.celebrationGone();
    }
    void freeSpinsAwardGone() override {
        if (MachineParts* parts = built()) parts->winning.freeSpinsAwardGone();
    }

    // RoundHandIns: the round's payout keeps what is owed until its step takes it.
    void prizeInCredits(const Json& credits) override { runPayout(credits); }
    // Unlike a prize in credits, which starts `runPayout` at once, this and the owed minigame and
    // gift are only reported to `winning`.
    void freeSpinsOwed(int count) override {
        if (MachineParts* parts = built()) parts->winning.freeSpinsOwed(count);
    }
    void minigameOwed() override {
        if (MachineParts* parts = built()) parts->winning.minigameOwed();
    }
    void giftOwed() override {
        if (MachineParts* parts = built()) parts->winning.giftOwed();
    }
    void giftGiven() override {
        if (MachineParts* parts = built()) parts->winning.giftGiven();
    }
    bool isGiftOwed() const override {
        const MachineParts* parts = built();
        return parts && parts->winning.isGiftOwed();
    }
    bool atRest() const override { return scene_.atRest(); }
    // The same hold as `lock()`: it is the payout flow that follows which releases it.
    void holdForPayout() override { lock(); }

  private:
    // Looked up on each call and not stored, because this object is made before the parts and
    // remains after `destroy` has dropped them.
    MachineParts* built() const { return scene_.parts_.get(); }
    CoreScene& scene_;
};

CoreScene::CoreScene(std::vector<FeatureInstall> features)
    : featureInstalls_(std::move(features)) {}

CoreScene::~CoreScene() {
    // Clears the pointer only if it still names this scene. Another scene may have entered itself
    // meanwhile, and clearing blindly would cut that one off.
    if (globals().machineScene == this) globals().machineScene = nullptr;
}

bool CoreScene::atRest() const {
    // The cast is there only to reach `app()` from a const method; what follows merely asks
    // questions of the scene manager.
    const engine::SceneManager& scenes = const_cast<CoreScene*>(this)->app().scenes();
    // A machine without parts counts as resting, so queued grants are held back then only by an
    // overlay or a transition.
    const bool machineAtRest = !parts_ || parts_->spin.atRest();
    return machineAtRest && !scenes.overlayShown() && !scenes.transitioning();
}

bool CoreScene::locked() const {
    return parts_ && parts_->spin.areReelsSpinning();
}

// `Services` stores references, so the overlays, the rest queue and the machine adapter must exist
// before it is put together.
void CoreScene::installServices() {
    overlays_ = std::make_unique<Overlays>(app(), events_);
    rest_ = std::make_unique<RestQueue>(app(), events_, [this] { return atRest(); });
    machine_ = std::make_unique<SceneMachine>(*this);
    services_ = std::make_unique<Services>(
        Services{app(), events_, *machine_, *overlays_, *rest_, features_});
    // Every credit move, whoever made it, reaches the features as CreditsChanged.
    keep(globals().wallet.onMove([this](const CreditMove& move) {
        events_.emit(
            CreditsChanged{move.credits.toDouble(), move.amount.toDouble(), kindText(move)});
    }));
    // Passes the app's life cycle on as typed events, so features need not know the input system.
    // Of these only `open` carries data along.
    keep(app().input().addSystemListener([this](const engine::SystemEvent& event) {
        switch (event.type) {
            case engine::SystemEventType::start:
                events_.emit(AppStarted{});
                break;
            case engine::SystemEventType::suspend:
                events_.emit(AppSuspended{});
                break;
            case engine::SystemEventType::resume:
                events_.emit(AppResumed{});
                break;
            case engine::SystemEventType::exit:
                events_.emit(AppExiting{});
                break;
            case engine::SystemEventType::open:
                events_.emit(AppOpened{event.data});
                break;
        }
    }));
}

// Has two early exits. Without machine data `parts_` stays null; without winning combos the parts
// exist but the reels are not built. In both cases the features are not installed, while
// `services()` is already valid.
void CoreScene::create(const engine::SceneParams& params) {
    Globals& machine = globals();
    Globals& g = globals();
    // Set before anything is built, so the free functions of this file find the scene during the
    // rest of creation.
    machine.machineScene = this;
    installServices();
    createLayers();
    // Subscribed before the parts exist, which is why `coreListener` tests `parts_` before it
    // forwards a mute.
    keep(app().events().addListener("coreListener", [this](const engine::AppEvent& event) {
        coreListener(event.intent);
        return engine::AppEventAnswer{};
    }));

    // The machine's folder, its overrides and its reel sprite sheet.
    machine.levelPath = params.value<std::string>("levelPath", g.machineName);
    // Starts from an empty object, so a file that is missing, unreadable or not a JSON object
    // cannot leave the overrides of an earlier machine in force.
    machine.overrides = Json::object();
    if (auto file = app().files().resourcePath(machinePath("overrides.json"))) {
        if (auto json = engine::readJsonFile(*file); json && json->is_object())
            machine.overrides = *json;
    }
    // Needed before the parts are constructed, as they are handed the sheet.
    reelSheet_ = app().display().loadSpriteSheet(machinePath("images/reels/reels.json"));

    loadSounds();

    // The machine definition: start-up's machinedata.json, else read once more.
    std::optional<MachineData> fromStartup;
    if (g.machineData && g.machineData->is_object()) {
        std::vector<std::string> log;
        fromStartup = parseMachineData(*g.machineData, log);
    }
    // `levelPath` names the folder to read, and an empty `fromStartup` tells the loader that
    // start-up brought no usable data.
    load_ = loadDefinition(machineFolder(app().files().resourceDir(), machine.levelPath),
                           std::move(fromStartup));
    for (const std::string& line : load_.log) utility::print(line);
    if (load_.stage == LoadStage::noMachineData) {
        showNotices();
        return;
    }

    // The machine's parts, and the start-up correction of the collected diamonds (needs
    // the bet ladder).
    hudEnvironment_.app = &app();
    // Comes after the load, the sheet and `hudEnvironment_.app`, which are all passed in. The
    // scene passes itself as the `MachineSurface`, through which the parts reach pictures, sounds
    // and the view.
    parts_ =
        std::make_unique<MachineParts>(app(), events_, features_, sceneState(), load_.definition,
                                       *this, hudEnvironment_, reelSheet_, lifetime());
    parts_->hud.correctStartupDiamonds();

    // The pay table: without it the machine shows its notice and stays empty.
    if (load_.stage == LoadStage::noWinningCombos) {
        showNotices();
        return;
    }

    // The background, its top-left corner at the screen's.
    background_ = app().display().newImage(&view(), machinePath("images/bg.png"));
    background_->setAnchor(0, 0);
    background_->setPosition(0, 0);

    // Has to precede `stackLayers`, which inserts the reel window only once `reelsBuilt_` is set.
    // The result is not needed: if the reels cannot be built, the HUD is still set up.
    setupReels();
    parts_->hud.setupTopBar();
    parts_->hud.setupDiamondBar();

    // The layers from the bottom up; the reel window stands at `reelLocationY`.
    stackLayers();

    parts_->hud.setupButtons();
    parts_->hud.setupTextFields();

    // The features above the machine, now that there is one to plug into.
    for (const FeatureInstall& install : featureInstalls_) install(app(), *services_);
}

void CoreScene::show(engine::ScenePhase phase) {
    // The manager reports more than one phase per show; acting on `did` alone keeps the work below
    // from running twice.
    if (phase != engine::ScenePhase::did) return;
    globals().mainSceneGroup = viewPtr();
    // Muting sends "mute" back here, which puts the mute button on top from the first frame.
    if (!soundOn() && globals().sounds) globals().sounds->mute();
    handleLaunchNotification();
}

void CoreScene::destroy() {
    // The parts hold the tables; the next scene starts from fresh ones.
    parts_.reset();
    resetSceneState();
    Globals& machine = globals();
    // The global shares ownership of the view and would otherwise keep the display group alive
    // after its scene.
    machine.mainSceneGroup = nullptr;
    if (machine.machineScene == this) machine.machineScene = nullptr;
}

void CoreScene::createLayers() {
    Groups& groups = sceneState().groups;
    engine::Display& display = app().display();
    // Walks over addresses, so that a new group is stored in the shared state itself. That state
    // can outlive a scene, hence the test for a group that is still set but already removed from
    // the display.
    for (auto* layer : {&groups.buttonGroup, &groups.textFieldsGroup, &groups.bonusesGroup,
                        &groups.topBarGroup, &groups.bigWin}) {
        if (!*layer || (*layer)->isRemoved()) *layer = display.newGroup(&view());
    }
}

void CoreScene::loadSounds() {
    auto& sounds = globals().sounds;
    if (!sounds) return;
    for (const char* name : {"reelSpinning", "freespins", "drumroll"}) {
        std::string file = name;
        // The stream keeps the name "reelSpinning" while its file is all lower case, which matters
        // where file names are case-sensitive. "drumroll" passes through unchanged as both name
        // and file.
        if (file == "reelSpinning") file = "reelspinning";
        sounds->loadStream(name, soundPath(file));
    }
    // "scatter" rings when a scatter lands; the other effects follow the machine's events.
    for (const char* name :
         {"payout", "payoutbig", "tap", "wild", "wildspread", "diamonds", "reelstop", "scatter"})
        sounds->loadSound(name, soundPath(name));
}

// Called from both early exits and from `setupReels`; the flag keeps a notice from appearing twice
// in one scene. Without a toast the text goes to the log.
void CoreScene::showNotices() {
    if (noticesShown_) return;
    noticesShown_ = true;
    for (const std::string& notice : load_.notices) {
        if (globals().toast) {
            globals().toast->show(notice, 0);
        } else {
            utility::print(notice);
        }
    }
}

// True only for the call that actually builds the reels. A load that is not ready, or a second
// call, changes nothing beyond showing pending notices.
bool CoreScene::setupReels() {
    // The reel files' notices come now, in the order the files were read.
    showNotices();
    if (!load_.ready() || reelsBuilt_) return false;
    reelsBuilt_ = true;
    // Publishes the grid size and win tables before the reels are built, so whatever reads the
    // shared state from then on finds the loaded values.
    publishDefinition(load_.definition, sceneState());
    parts_->reels.build(view());
    // The badges group lives inside the reel window, above the reels.
    if (auto& badges = sceneState().groups.bonusesGroup) parts_->reels.window()->insert(badges);
    return true;
}

std::shared_ptr<engine::DisplayObject> CoreScene::pictureAt(int column, int slot) const {
    return parts_ ? parts_->reels.pictureAt(column, slot) : nullptr;
}

std::shared_ptr<engine::Group> CoreScene::reelWindow() const {
    return parts_ ? parts_->reels.window() : nullptr;
}

std::shared_ptr<engine::Group> CoreScene::sceneView() const {
    return viewPtr();
}

std::shared_ptr<engine::DisplayObject> CoreScene::background() const {
    return background_;
}

std::shared_ptr<engine::DisplayObject> CoreScene::winTextField() const {
    return parts_ ? parts_->hud.winTextField() : nullptr;
}

void CoreScene::playSound(const std::string& name) {
    hudEnvironment_.playMachineSound(name, false);
}

void CoreScene::saveRecords() {
    // Qualified to reach the free function; the bare name would call this method again without
    // end.
    core::saveRecords();
}

// Later inserts lie above earlier ones, so the order of the calls is the order of the layers.
// `bonusesGroup` is left out on purpose: `setupReels` has put it inside the reel window, and
// inserting it here would take it out again.
void CoreScene::stackLayers() {
    Groups& groups = sceneState().groups;
    engine::Group& root = view();
    if (background_) root.insert(background_);
    if (reelsBuilt_) {
        root.insert(parts_->reels.window());
        parts_->reels.window()->setPosition(
            0, static_cast<float>(load_.definition.reelData.data.reelLocationY));
    }
    for (const auto& layer :
         {groups.buttonGroup, groups.textFieldsGroup, groups.topBarGroup, groups.bigWin}) {
        if (layer) root.insert(layer);
    }
}

void CoreScene::onSplashSceneHide() {
    // The gift comes first, and the rating prompt appears only if no gift popup did, so the player
    // does not get both at once. The ads start and `SplashHidden` goes out either way.
    const bool giftShown = features_.gifts().checkGiftPopup();
    if (!giftShown) showRateUsPrompt();
    // Any ad type that names none of the real ones starts the ad wrapper.
    app().events().dispatch("adListener", "init", {{"adType", "startup"}});
    events_.emit(SplashHidden{});
}

void CoreScene::showRateUsPrompt() {
    features_.gifts().showRateUsPrompt();
}

void CoreScene::handleLaunchNotification() {
    const Json& args = globals().launchArgs;
    // The key is tested first because reading a missing key from a const JSON object is undefined.
    // Launch arguments that are not an object are treated as no notification.
    if (!args.is_object() || !args.contains("notification")) return;
    features_.gifts().onLaunchNotification(args["notification"]);
}

void CoreScene::coreListener(const std::string& intent) {
    if (intent == "odds") {
        // The simulation needs the complete definition. It draws from the game's own random source
        // and uses the raised minigame odds if they are running at this moment.
        if (!load_.ready()) return;
        utility::print(
            runOddsSimulation(load_.definition, globals().random(), minigameOddsRunning()));
    } else if (intent == "mute") {
        if (parts_) parts_->hud.onMute();
    } else if (intent == "unmute") {
        if (parts_) parts_->hud.onUnmute();
    }
}

void CoreScene::updateEverything() {
    if (!parts_) return;
    parts_->hud.updateTextFields();
    parts_->hud.updateDiamondBar();
    parts_->hud.updateThumbnail();
}

}  // namespace game::core
