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
#include "game/core/evaluation.h"
#include "game/core/hud.h"
#include "game/core/payout.h"
#include "game/core/reels.h"
#include "game/core/rules/odds.h"
#include "game/core/rules/selection.h"
#include "game/core/spin.h"
#include "game/minigames/launch.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace game::core {

namespace {

constexpr double kPayoutDelayMs = 250;

// The scene's globals. The tables exist before the scene and outlive it; the rest follows the
// one machine scene there is.
struct MachineGlobals {
    SceneState state;
    std::string levelPath;
    std::shared_ptr<engine::Group> mainSceneGroup;
    Json overrides = Json::object();
    CoreScene* scene = nullptr;
};

MachineGlobals& machineGlobals() {
    static MachineGlobals instance;
    return instance;
}

std::string machinePath(const std::string& relative) {
    return "machines/" + machineGlobals().levelPath + "/" + relative;
}

bool soundOn() {
    return globals().storeTable.soundeffects;
}

bool minigameOddsRunning() {
    return globals().wallClock().nowSeconds() < globals().deviceTable.minigameOddsIncrease;
}

// The payout's save: the credits after a mega-win celebration.
void saveRecords() {
    globals().saves.saveAt(SaveOccasion::megaWinCredited);
}

}  // namespace

SceneState& sceneState() {
    return machineGlobals().state;
}

void resetSceneState() {
    machineGlobals().state = SceneState{};
}

const std::string& levelPath() {
    return machineGlobals().levelPath;
}

std::shared_ptr<engine::Group> mainSceneGroup() {
    return machineGlobals().mainSceneGroup;
}

const Json& overrides() {
    return machineGlobals().overrides;
}

const MachineDefinition* machineDefinition() {
    CoreScene* scene = machineGlobals().scene;
    if (!scene || scene->definitionLoad().stage == LoadStage::noMachineData) return nullptr;
    return &scene->definitionLoad().definition;
}

void updateEverything() {
    if (CoreScene* scene = machineGlobals().scene) scene->updateEverything();
}

void registerMachineScene(engine::App& app, std::vector<FeatureInstall> features) {
    app.scenes().registerScene(kMachineSceneName, [features = std::move(features)] {
        return std::make_unique<CoreScene>(features);
    });
}

bool enterMachineScene(engine::App& app, const std::string& path,
                       std::vector<FeatureInstall> features) {
    registerMachineScene(app, std::move(features));
    engine::SceneOptions options;
    options.params.set("levelPath", path);
    return app.scenes().gotoScene(kMachineSceneName, std::move(options));
}

void installStartupHooks(StartupHooks& hooks, std::vector<FeatureInstall> features) {
    hooks.enterMachineScene = [features = std::move(features)](engine::App& app,
                                                               const std::string& path) {
        enterMachineScene(app, path, features);
    };
    hooks.onSplashSceneHide = [] {
        if (auto& hide = sceneState().functions.onSplashSceneHide) hide();
    };
    hooks.reelsSpinning = [] { return sceneState().boolean.areReelsSpinning; };
}

// The machine's operations as the features reach them.
class CoreScene::SceneMachine final : public Machine {
  public:
    explicit SceneMachine(CoreScene& scene) : scene_(scene) {}

    void runPayout(const Json& specialWinAmount) override {
        if (auto& run = f().runPayout) run(specialWinAmount);
    }
    bool startMinigame() override { return f().startMinigame && f().startMinigame(); }
    void showFreeSpinPopup(double totalFreeSpins) override {
        if (auto& show = f().showFreeSpinPopup) show(totalFreeSpins);
    }
    void coinExplode(int tier, double creditsWon) override {
        if (auto& show = f().coinExplode) show(tier, creditsWon);
    }
    void updateTextFields() override {
        if (auto& update = f().updateTextFields) update();
    }
    void updateDiamondBar() override {
        if (auto& update = f().updateDiamondBar) update();
    }
    void updateEverything() override { scene_.updateEverything(); }
    bool isDoubleDiamonds() const override {
        return scene_.hud_ && scene_.hud_->isDoubleDiamonds();
    }
    bool isDoubleCredits() const override { return scene_.hud_ && scene_.hud_->isDoubleCredits(); }
    void lock() override {
        sceneState().boolean.areReelsSpinning = true;
        scene_.app().scenes().variables().set("areReelsSpinning", true);
    }
    bool locked() const override { return sceneState().boolean.areReelsSpinning; }
    void saveRecords() override { core::saveRecords(); }
    SceneState& state() override { return sceneState(); }
    const MachineDefinition& definition() const override { return scene_.load_.definition; }
    std::shared_ptr<engine::Group> view() const override { return scene_.viewPtr(); }

  private:
    static Functions& f() { return sceneState().functions; }
    CoreScene& scene_;
};

CoreScene::CoreScene(std::vector<FeatureInstall> features)
    : featureInstalls_(std::move(features)) {}

CoreScene::~CoreScene() {
    if (machineGlobals().scene == this) machineGlobals().scene = nullptr;
}

bool CoreScene::atRest() const {
    const SceneState& state = sceneState();
    const engine::SceneManager& scenes = const_cast<CoreScene*>(this)->app().scenes();
    return !state.boolean.areReelsSpinning && !state.boolean.isInMinigame &&
           !state.boolean.isPayoutRunning && !scenes.overlayShown() && !scenes.transitioning();
}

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

void CoreScene::create(const engine::SceneParams& params) {
    MachineGlobals& machine = machineGlobals();
    Globals& g = globals();
    machine.scene = this;
    installServices();
    createLayers();
    keep(app().events().addListener("coreListener", [this](const engine::AppEvent& event) {
        coreListener(event.intent);
        return engine::AppEventAnswer{};
    }));

    // 1. The machine's folder, its overrides and its reel sprite sheet.
    machine.levelPath = params.value<std::string>("levelPath", g.machineName);
    machine.overrides = Json::object();
    if (auto file = app().files().resourcePath(machinePath("overrides.json"))) {
        if (auto json = engine::readJsonFile(*file); json && json->is_object())
            machine.overrides = *json;
    }
    reelSheet_ = app().display().loadSpriteSheet(machinePath("images/reels/reels.json"));

    // 2. Sounds.
    loadSounds();

    // 3. The machine definition: start-up's machinedata.json, else read once more.
    std::optional<MachineData> fromStartup;
    if (g.machineData && g.machineData->is_object()) {
        std::vector<std::string> log;
        fromStartup = parseMachineData(*g.machineData, log);
    }
    load_ = loadDefinition(machineFolder(app().files().resourceDir(), machine.levelPath),
                           std::move(fromStartup));
    for (const std::string& line : load_.log) utility::print(line);
    if (load_.stage == LoadStage::noMachineData) {
        showNotices();
        return;
    }

    // 4. The start-up correction of the collected diamonds (needs the bet ladder).
    installHud();
    hud_->correctStartupDiamonds();

    // 5. The pay table.
    if (load_.stage == LoadStage::noWinningCombos) {
        showNotices();
        return;
    }

    // 6. The background, its top-left corner at the screen's.
    background_ = app().display().newImage(&view(), machinePath("images/bg.png"));
    background_->setAnchor(0, 0);
    background_->setPosition(0, 0);

    // 7. Reels, top bar, diamond bar.
    installReelFunctions();
    Functions& f = sceneState().functions;
    if (f.setupReels) f.setupReels();
    if (f.setupTopBar) f.setupTopBar();
    if (f.setupDiamondBar) f.setupDiamondBar();

    // 8. and 9. The layers from the bottom up; the reel window stands at `reelLocationY`.
    stackLayers();

    // 10. Buttons and text fields.
    if (f.setupButtons) f.setupButtons();
    if (f.setupTextFields) f.setupTextFields();

    // The features above the machine, now that there is one to plug into.
    for (const FeatureInstall& install : featureInstalls_) install(app(), *services_);
}

void CoreScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did) return;
    machineGlobals().mainSceneGroup = viewPtr();
    // Muting sends "mute" back here, which puts the mute button on top from the first frame.
    if (!soundOn() && globals().sounds) globals().sounds->mute();
    handleLaunchNotification();
}

void CoreScene::destroy() {
    // The tables' operations point into this scene; the next scene starts from fresh tables.
    resetSceneState();
    MachineGlobals& machine = machineGlobals();
    machine.mainSceneGroup = nullptr;
    if (machine.scene == this) machine.scene = nullptr;
}

void CoreScene::createLayers() {
    Groups& groups = sceneState().groups;
    engine::Display& display = app().display();
    for (auto* layer :
         {&groups.buttonGroup, &groups.textFieldsGroup, &groups.topBarGroup, &groups.bigWin}) {
        if (!*layer || (*layer)->isRemoved()) *layer = display.newGroup(&view());
    }
}

void CoreScene::loadSounds() {
    auto& sounds = globals().sounds;
    if (!sounds) return;
    for (const char* name : {"reelSpinning", "freespins", "drumroll"}) {
        std::string file = name;
        if (file == "reelSpinning") file = "reelspinning";
        sounds->loadStream(name, soundPath(file));
    }
    // "scatter" rings when a scatter lands; the other effects follow the machine's events.
    for (const char* name :
         {"payout", "payoutbig", "tap", "wild", "wildspread", "diamonds", "reelstop", "scatter"})
        sounds->loadSound(name, soundPath(name));
}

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

void CoreScene::installHud() {
    HudLink link;
    link.app = &app();
    link.events = &events_;
    link.state = &sceneState();
    link.definition = &load_.definition;
    hud_ = core::installHud(std::move(link));
}

void CoreScene::installReelFunctions() {
    Functions& f = sceneState().functions;
    f.setupReels = [this] { return setupReels(); };
    f.onSplashSceneHide = [this] { onSplashSceneHide(); };
}

bool CoreScene::setupReels() {
    // The reel files' notices come now, in the order the files were read.
    showNotices();
    if (!load_.ready() || reels_) return false;
    SceneState& state = sceneState();
    const MachineDefinition& def = load_.definition;
    publishDefinition(def, state);
    selector_ = std::make_unique<SymbolSelector>(def);

    ReelContext context;
    context.app = &app();
    context.state = &state;
    context.definition = &def;
    context.selector = selector_.get();
    context.sheet = reelSheet_;
    context.lifetime = lifetime();
    context.events = &events_;
    context.features = &features_;
    reels_ = std::make_unique<Reels>(context);
    reels_->build(view());
    spin_ = std::make_unique<SpinCycle>(context, *reels_);

    Functions& f = state.functions;
    f.getReelColumns = [this] {
        SceneState& s = sceneState();
        s.tables.reelCombos.clear();
        return selector_->getReelColumns(globals().random(), s.boolean, minigameOddsRunning());
    };
    f.getPreDefinedIcon = [this](int column, bool /*isDebugger*/) {
        // The reel window makes the pictures itself (newPreSelectedReelIcon); through the
        // table a cell comes as its plain record.
        const SceneState& s = sceneState();
        const ResultGrid& grid = s.tables.reelCombos;
        const int row = column >= 1 && column <= static_cast<int>(s.tables.stopReelRequest.size())
                            ? s.tables.stopReelRequest[column - 1]
                            : 0;
        if (row < 1 || row > grid.rows() || column > grid.columns()) return ResultIcon{};
        return resultIconAt(load_.definition, grid, row, column);
    };
    f.getRandomReelIcon = [this](int column, bool transparent) {
        ResultIcon filler;
        filler.column = column;
        if (!transparent) {
            const int icon = selector_->fillerIcon(column, globals().random());
            filler.rowsTall = load_.definition.icon(icon).rowsTall;
        }
        return filler;
    };
    f.getMinigameIcon = [this] { return load_.definition.derived.minigameIcon; };
    f.startReelsSpinning = [this] { spin_->startReelsSpinning(); };
    f.moveReels = [this](double speed) { reels_->moveReels(speed); };
    f.newReelIcon = [this](int column) { reels_->newReelIcon(column); };
    f.newPreSelectedReelIcon = [this](int column) { reels_->newPreSelectedReelIcon(column); };
    f.reelsStopped = [this] { spin_->reelsStopped(); };
    f.roundOver = [this] { spin_->roundOver(); };
    f.checkWinningPaylines = [this](bool isDebugger) { evaluatePaylines(isDebugger); };
    f.getPaylineWinnings = [this](bool isDebugger) -> PaylineWinnings {
        const SceneState& s = sceneState();
        if (isDebugger) return paylineReport(load_.definition, s.tables.winningPaylines);
        return getPaylineWinnings(load_.definition, s.tables.winningPaylines,
                                  globals().storeTable.betAmount.toDouble(), s.number.bonusIcons);
    };

    installWinning();
    game::minigames::installMinigames({&app(), &sceneState(), &load_.definition});
    spin_->clearWinPresentation = [] {
        if (auto& clear = sceneState().functions.clearWinPresentation) clear();
    };
    spin_->drawBadges = f.drawBadges ? std::function<void()>([] {
        if (auto& draw = sceneState().functions.drawBadges) draw();
    })
                                     : std::function<void()>();
    return true;
}

void CoreScene::installWinning() {
    payout::MachineLink link;
    link.app = &app();
    link.events = &events_;
    link.state = &sceneState();
    link.definition = &load_.definition;
    link.pictureAt = [this](int column, int slot) -> std::shared_ptr<engine::DisplayObject> {
        return reels_ ? reels_->pictureAt(column, slot) : nullptr;
    };
    link.reelWindow = [this]() -> std::shared_ptr<engine::Group> {
        return reels_ ? reels_->window() : nullptr;
    };
    link.sceneView = [this] { return viewPtr(); };
    link.background = [this]() -> std::shared_ptr<engine::DisplayObject> { return background_; };
    link.winTextField = [this]() -> std::shared_ptr<engine::DisplayObject> {
        return hud_ ? hud_->winTextField() : nullptr;
    };
    link.playSound = [](const std::string& name) { playMachineSound(name); };
    link.saveRecords = [] { saveRecords(); };
    payout::installWinning(link);
}

void CoreScene::evaluatePaylines(bool isDebugger) {
    SceneState& state = sceneState();
    const std::vector<CellView> cells = cellViews(state.tables.tmpReelIcons);
    checkWinningPaylines(load_.definition, state, cells, globals().storeTable.betAmount.toDouble());
    if (isDebugger) return;
    after(kPayoutDelayMs, [] {
        Functions& f = sceneState().functions;
        if (f.runPayout) {
            f.runPayout(Json());
        } else if (f.roundOver) {
            f.roundOver();
        }
    });
}

void CoreScene::stackLayers() {
    Groups& groups = sceneState().groups;
    engine::Group& root = view();
    if (background_) root.insert(background_);
    if (reels_) {
        root.insert(reels_->window());
        reels_->window()->setPosition(
            0, static_cast<float>(load_.definition.reelData.data.reelLocationY));
    }
    for (const auto& layer :
         {groups.buttonGroup, groups.textFieldsGroup, groups.topBarGroup, groups.bigWin}) {
        if (layer) root.insert(layer);
    }
}

void CoreScene::onSplashSceneHide() {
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
    if (!args.is_object() || !args.contains("notification")) return;
    features_.gifts().onNotification(args["notification"]);
}

void CoreScene::coreListener(const std::string& intent) {
    if (intent == "odds") {
        if (!load_.ready()) return;
        utility::print(
            runOddsSimulation(load_.definition, globals().random(), minigameOddsRunning()));
    } else if (intent == "mute") {
        if (hud_) hud_->onMute();
    } else if (intent == "unmute") {
        if (hud_) hud_->onUnmute();
    }
}

void CoreScene::updateEverything() {
    Functions& f = sceneState().functions;
    if (f.updateTextFields) f.updateTextFields();
    if (f.updateDiamondBar) f.updateDiamondBar();
    if (hud_) hud_->updateThumbnail();
}

}  // namespace game::core
