/*
 * Runs the game from its options to an exit code. It takes the documents lock, applies the
 * settings, routes the log, opens the ledger, then starts the app and runs the loop. Failures
 * before start-up return directly; after runMain, each early return first calls shutdownGame and
 * clears the log sink. The codes are 3 for the lock, 2 for bad settings, grid or taps, and 1 for
 * ledger or screenshot trouble.
 */
#include "game/app/run_app.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/core/connection.h"
#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "game/app/command_line.h"
#include "game/app/display_config.h"
#include "game/app/documents_lock.h"
#include "game/app/globals.h"
#include "game/app/startup.h"
#include "game/core/forced_grid.h"
#include "game/core/wallet/ledger.h"
#include "game/utilities/developer_log.h"

namespace game {

namespace {

// The built-in directory is fixed when compiling; the fallback "resources" is relative to the
// working directory.
std::filesystem::path defaultResources() {
#ifdef ORVANTI_DEFAULT_RESOURCES
    return ORVANTI_DEFAULT_RESOURCES;
#else
    return "resources";
#endif
}

// The process's resident size now and at its largest, in MB (0 where /proc is missing).
struct ResidentMemory {
    double nowMb = 0, peakMb = 0;
};
// Reads lines such as "VmRSS: 51200 kB": the name keeps its colon because extraction stops at
// white space, and 51200 / 1024 gives 50 MB. If the file cannot be opened, the loop does not run
// and both values stay 0.
ResidentMemory residentMemory() {
    ResidentMemory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string name;
        double kb = 0;
        fields >> name >> kb;
        if (name == "VmRSS:") m.nowMb = kb / 1024;
        if (name == "VmHWM:") m.peakMb = kb / 1024;
    }
    return m;
}

// "frames: ..." lines: what the loop did over each 5 s of app time, the spins played since
// start-up and the resident memory.
engine::Connection reportFrameStats(engine::App& app) {
    struct Window {
        double startMs = -1;
        int64_t turns = 0, drawn = 0, batches = 0;
    };
    // The listener outlives this function, so it shares ownership of the counts.
    auto window = std::make_shared<Window>();
    return app.addFrameListener([&app, window](const engine::FrameEvent& event) {
        // A negative start means that no window has begun, so the first call sets it and measures
        // 0 s.
        if (window->startMs < 0) window->startMs = event.timeMs;
        // This turn's drawing comes after the listeners: count the turn before.
        const engine::FrameStats& last = app.lastFrame();
        ++window->turns;
        window->drawn += last.drawn ? 1 : 0;
        window->batches += last.batches;
        const double seconds = (event.timeMs - window->startMs) / 1000.0;
        // The window closes on the first turn at or past 5 s, so its length varies a little and
        // the rates divide by the measured seconds. With 300 frames drawn and 450 batches in 5.0
        // s, the line says 60.0 drawn per second and 1.5 batches each; with nothing drawn, the
        // batch average is given as 0.0.
        if (seconds < 5) return;
        const Globals& g = globals();
        const ResidentMemory memory = residentMemory();
        std::fprintf(stderr,
                     "frames: %lld turns, %lld drawn in %.1f s (%.1f drawn per second, %.1f "
                     "batches each); %lld spins, resident %.1f MB, at most %.1f MB\n",
                     static_cast<long long>(window->turns), static_cast<long long>(window->drawn),
                     seconds, window->drawn / seconds,
                     window->drawn ? static_cast<double>(window->batches) / window->drawn : 0.0,
                     static_cast<long long>(g.storeTable.stats.spins - g.sessionStartSpins),
                     memory.nowMb, memory.peakMb);
        *window = {event.timeMs, 0, 0, 0};
    });
}

}  // namespace

// Copies the parsed values across. drawChangedFrames, wallClock and afterStartup have no
// command-line source here and keep their defaults, so a caller such as a test or autoplay sets
// them itself.
AppOptions appOptions(const CommandLine& commandLine) {
    AppOptions options;
    options.headless = commandLine.headless;
    options.renderEveryFrame = commandLine.renderEveryFrame;
    options.frameStats = commandLine.frameStats;
    options.virtualTime = commandLine.virtualTime;
    options.stayAfterAutoplay = commandLine.stay;
    options.documentsDir = commandLine.documentsDir;
    options.resourcesDir = commandLine.resourcesDir;
    options.seed = commandLine.seed;
    options.simulator = commandLine.simulator;
    options.offline = commandLine.offline;
    options.deviceId = commandLine.deviceId;
    options.launchNotification = commandLine.notification;
    options.settingsFile = commandLine.settingsFile;
    options.settings = commandLine.settings;
    // No frame count becomes -1, which runs until the window closes.
    options.maxFrames = commandLine.frames.value_or(-1);
    options.screenshot = commandLine.screenshot;
    options.screenshotAt = commandLine.screenshotAt;
    options.ledgerFile = commandLine.ledger;
    options.forceGrid = commandLine.forceGrid;
    options.taps = commandLine.taps;
    return options;
}

int runApp(const CommandLine& commandLine) {
    return runApp(appOptions(commandLine));
}

int runApp(const AppOptions& options) {
    // Globals are not reset here: hooks installed before the call must stay.
    Globals& g = globals();

    engine::AppConfig config;
    config.headless = options.headless;
    // A window sets both this and skipUnchangedFrames. A plain headless run sets neither,
    // renderEveryFrame alone sets only this one, and drawChangedFrames sets both again.
    config.drawEveryFrame =
        !options.headless || options.renderEveryFrame || options.drawChangedFrames;
    config.skipUnchangedFrames = !options.headless || options.drawChangedFrames;
    config.resourceDir = options.resourcesDir.empty() ? defaultResources() : options.resourcesDir;
    config.documentsDir =
        options.documentsDir.empty() ? engine::defaultDocumentsDir() : options.documentsDir;
    if (options.seed) config.seed = *options.seed;
    config.wallClock = options.wallClock;
    // Headless runs ignore virtualTime and leave config.clock as it is.
    if (options.virtualTime && !options.headless)
        config.clock = std::make_shared<engine::ManualClock>();

    // One game per documents directory; a second one leaves everything as it is.
    std::string lockError;
    // Held until runApp returns. The app lives in an inner block, so it is destroyed before the
    // lock is released.
    const auto lock = DocumentsLock::acquire(config.documentsDir, lockError);
    if (!lock) {
        std::fprintf(stderr, "orvanti: %s\n", lockError.c_str());
        return 3;
    }

    // Settings: defaults, then the file, then the command line. A file named on the command
    // line must be there; the default one may be missing.
    if (!options.settingsFile.empty()) {
        if (const std::string problem = settingsFileProblem(options.settingsFile);
            !problem.empty()) {
            std::fprintf(stderr, "orvanti: %s\n", problem.c_str());
            return 2;
        }
    }
    const auto settingsFile =
        options.settingsFile.empty() ? config.documentsDir / "settings.json" : options.settingsFile;
    g.settings.applyFile(settingsFile);
    g.settings.applyOverrides(options.settings);
    // Read after the file and the overrides, so either can change the window title.
    config.title = displayConfig(g.settings).appName;

    // Engine lines (missing pictures, device trouble) go through the same masking as ours.
    engine::setLogSink([](std::string_view line) {
        const std::string masked = utility::maskSecrets(std::string(line));
        std::fprintf(stderr, "%s\n", masked.c_str());
    });

    // Declared outside the app's block so that it outlives the app. It follows the wallet before
    // start-up runs, so credit moves made during start-up and shutdown are covered too.
    std::unique_ptr<Ledger> ledger;
    if (!options.ledgerFile.empty()) {
        std::string error;
        ledger = Ledger::open(options.ledgerFile, error);
        if (!ledger) {
            std::fprintf(stderr, "orvanti: %s\n", error.c_str());
            engine::setLogSink({});
            return 1;
        }
        ledger->follow(g.wallet);
    }

    int code = 0;
    {
        // The block ends the app's life before the ledger is checked below.
        engine::App app(config);
        StartOptions start;
        start.simulator = options.simulator;
        g.offline = options.offline;
        start.deviceId = options.deviceId;
        // The item ends up under notification, then custom, then item in the launch arguments.
        if (options.launchNotification)
            start.launchArgs["notification"] = {
                {"custom", {{"item", *options.launchNotification}}}};
        start.seed = options.seed;
        runMain(app, start);
        if (options.forceGrid) {
            // A non-empty string means the grid was refused. Start-up has already run by now, so
            // the game is shut down before returning.
            if (const std::string error = core::forceNextGrid(*options.forceGrid); !error.empty()) {
                std::fprintf(stderr, "orvanti: --force-grid: %s\n", error.c_str());
                shutdownGame();
                engine::setLogSink({});
                return 2;
            }
        }
        // This and the three holders below are declared after the app, so they are released before
        // it, in reverse order, and may safely refer to it. They have to stay in scope through
        // app.run.
        std::shared_ptr<void> taps;
        if (!options.taps.empty()) {
            if (!globals().isDebug) {
                std::fprintf(stderr, "orvanti: --tap works in debug mode only (--simulator)\n");
                shutdownGame();
                engine::setLogSink({});
                return 2;
            }
            taps = playTaps(app, options.taps);
        }
        std::shared_ptr<void> moment;
        if (options.screenshotAt) moment = quitAtMoment(app, *options.screenshotAt);
        std::shared_ptr<void> session;
        if (options.afterStartup) session = options.afterStartup(app);
        engine::Connection frameStats;
        if (options.frameStats) frameStats = reportFrameStats(app);
        app.run(options.maxFrames);
        // Taken before shutdownGame, while the game is still up. A failed write only sets the exit
        // code, so shutdown still follows.
        if (!options.screenshot.empty() && !app.screenshot(options.screenshot)) {
            std::fprintf(stderr, "could not write %s\n", options.screenshot.c_str());
            code = 1;
        }
        // Runs inside the block because the app must still exist.
        shutdownGame();
    }
    engine::setLogSink({});
    // Checked last, so a write that failed during shutdown also makes the run end with 1.
    if (ledger && !ledger->good()) {
        std::fprintf(stderr, "orvanti: the ledger %s is incomplete\n", options.ledgerFile.c_str());
        code = 1;
    }
    return code;
}

}  // namespace game
