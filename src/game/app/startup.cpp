#include "game/app/startup.h"

#include <cstdio>
#include <memory>

#include "engine/app/app.h"
#include "engine/core/connection.h"
#include "engine/core/log.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/device_id.h"
#include "game/app/globals.h"
#include "game/app/init.h"
#include "game/app/scene_keys.h"
#include "game/core/bet.h"
#include "game/core/definition.h"
#include "game/core/round/round_record.h"
#include "game/utilities/ABtest.h"
#include "game/utilities/clock_time.h"
#include "game/utilities/countly.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/key_handler.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace game {

namespace {

// A stored bet that is no rung of the ladder (a damaged or edited record) becomes the nearest
// rung the player's level opens, so it can neither pay credits back nor pass the level's cap.
void settleStoredBet(records::PlayerRecord& store, const std::optional<records::Json>& machine) {
    if (!machine || !machine->is_object()) return;
    const auto bets = machine->find("betAmounts");
    if (bets == machine->end() || !bets->is_object()) return;
    std::vector<double> ladder;
    if (const auto values = bets->find("values"); values != bets->end() && values->is_array())
        for (const auto& v : *values)
            if (v.is_number()) ladder.push_back(v.get<double>());
    double levelsNeeded = 1;
    if (const auto n = bets->find("levelsNeededToNextBet"); n != bets->end() && n->is_number())
        levelsNeeded = n->get<double>();
    const int open = core::bet::cap(static_cast<double>(store.level), levelsNeeded,
                                    static_cast<int>(ladder.size()));
    const Credits settled = records::nearestOpenRung(ladder, open, store.betAmount);
    if (settled != store.betAmount) {
        utility::print("stored bet", store.betAmount.text(), "is off the ladder; now",
                       settled.text());
        store.betAmount = settled;
    }
}

// Says what reading a record mended, and keeps a copy of one with fields of the wrong type
// before the game writes it over.
void reportRead(std::string_view file, const records::ReadReport& report, int64_t now) {
    for (const std::string& mend : report.mends) {
        const std::string line = "orvanti: " + std::string(file) + ": " + mend;
        std::fprintf(stderr, "%s\n", line.c_str());
        utility::print(line);
    }
    if (report.wrongTypes.empty()) return;
    std::string fields;
    for (const std::string& wrong : report.wrongTypes)
        fields += (fields.empty() ? "" : "; ") + wrong;
    loadsave::keepCopy(
        file, "has fields of the wrong type (" + fields + "), read as their defaults", now);
}

void readRecords(engine::App& app) {
    Globals& g = globals();
    auto& variables = app.scenes().variables();
    const auto& clock = g.wallClock();
    const int64_t now = clock.nowSeconds();

    // Saves that a crash interrupted left their temporary files behind.
    loadsave::removeStaleTemporaries(g.documentsDirectory);
    // A save of both records that a crash interrupted is finished first.
    if (const std::string replayed = loadsave::replayJournal(now); !replayed.empty()) {
        std::fprintf(stderr, "orvanti: %s\n", replayed.c_str());
        utility::print(replayed);
    }

    // The player record; nothing readable is a first run.
    auto store = loadsave::loadRecord(records::kStoreFile, now);
    if (!store.table) variables.set(scene_keys::kIsFirstRun, true);
    // Defaults, and the current buckets by the device's own date.
    records::ReadReport storeRead;
    g.storeTable = records::readPlayer(store.table.value_or(records::Json::object()), now,
                                       g.random(), &storeRead);
    reportRead(records::kStoreFile, storeRead, now);
    records::ensureScoreBuckets(g.storeTable, records::scoreKeys(utility::localTime(clock)));
    settleStoredBet(g.storeTable, g.machineData);

    // The device record.
    auto device = loadsave::loadRecord(records::kDeviceFile, now);
    records::ReadReport deviceRead;
    g.deviceTable = records::readDevice(device.table.value_or(records::Json::object()), now,
                                        g.deviceId, &deviceRead);
    reportRead(records::kDeviceFile, deviceRead, now);

    // A round the last run did not finish: its bet back, or what it had won (the free spins it
    // had left are dropped below, as at every start, but not their pot).
    // What it may owe is judged by the machine's rules, so the machine is read for it.
    std::optional<core::DefinitionLoad> machine;
    if (g.deviceTable.roundInPlay) {
        std::optional<core::MachineData> fromStartup;
        if (g.machineData && g.machineData->is_object()) {
            std::vector<std::string> log;
            fromStartup = core::parseMachineData(*g.machineData, log);
        }
        machine = core::loadDefinition(core::machineFolder(g.resourceDirectory, g.machineName),
                                       std::move(fromStartup));
    }
    const auto settled = core::round_record::settle(
        g.deviceTable, g.storeTable, g.wallet,
        machine && machine->ready() ? &machine->definition : nullptr);
    using Settled = core::round_record::Settlement::Kind;
    if (settled.kind == Settled::outOfBounds)
        loadsave::keepCopy(records::kDeviceFile, "held " + settled.text(), now);
    if (settled.kind == Settled::outOfBounds || settled.kind == Settled::deferred ||
        settled.amount > Credits())
        std::fprintf(stderr, "orvanti: %s\n", settled.text().c_str());
    if (settled.kind != Settled::none && settled.kind != Settled::deferred) {
        utility::print(settled.text());
        // Settled in memory: written at once, as one, so a second stop pays nothing twice.
        g.saves.saveAt(SaveOccasion::roundSettled);
    }

    // Another device id than the stored one is an account switch. Saved at the end
    // of init.
    const std::string stored = g.deviceTable.deviceID;
    if (!stored.empty() && !g.deviceId.empty() && stored != g.deviceId) {
        variables.set(scene_keys::kOldAccountId, stored);
        variables.set(scene_keys::kSwitchAccount, true);
        g.deviceTable.deviceID = g.deviceId;
    }
}

}  // namespace

void runMain(engine::App& app, const StartOptions& options) {
    Globals& g = globals();
    g.app = &app;

    // The one generator.
    g.random().seed(options.seed.value_or(static_cast<uint64_t>(g.wallClock().nowSeconds())));

    g.isExiting = false;
    g.isDebug = false;
    g.isSimulator = options.simulator;
    g.documentsDirectory = app.files().documentsDir();
    g.resourceDirectory = app.files().resourceDir();
    g.deviceId = deviceIdentifier(g.documentsDirectory, options.deviceId);

    // The machine.
    g.machineName = "ostrel";
    g.machineData =
        engine::readJsonFile(g.resourceDirectory / "machines" / g.machineName / "machinedata.json");

    readRecords(app);

    // Debug mode. (A desktop window has no status bar to hide.)
    const std::string& username = g.storeTable.username;
    if (g.isSimulator ||
        (!g.settings.debugUserName.empty() && username == g.settings.debugUserName)) {
        g.isDebug = true;
        g.hooks.load(ModuleName::onScreenLog, app);
    }

    // The screen must not dim or lock while the game runs; SDL keeps the screen saver
    // off for as long as its video subsystem is up, which is the whole run.

    // The shared modules, in order.
    abtest::load(g.deviceId, g.random());
    g.keyHandler = std::make_shared<engine::Connection>(utility::installKeyHandler(app));
    g.toast = std::make_shared<Toasts>(app);
    g.sounds = std::make_shared<SoundManager>(&app.audio(), &app.events(), &app.timers(),
                                              g.resourceDirectory);
    g.hooks.load(ModuleName::notifications, app);
    g.hooks.load(ModuleName::socialLogin, app);

    g.appKey = g.settings.analyticsKey;
    g.launchArgs = options.launchArgs;
    // Analytics only in a build that names its server; otherwise no request is ever made.
    countly::loadIfConfigured(app);

    init(app);
}

void shutdownGame() {
    Globals& g = globals();
    g.keyHandler.reset();
    g.networkCalls.reset();
    g.socialLogin.reset();
    g.countly.reset();
    g.adClass.reset();
    g.platform.reset();
    g.toast.reset();
    g.sounds.reset();
    g.app = nullptr;
}

}  // namespace game
