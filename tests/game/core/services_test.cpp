#include "game/core/services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

using ServicesTest = MachineTest;

// A feature that records the machine's events in the order they came.
struct EventLog {
    std::vector<std::string> seen;
    std::vector<engine::Connection> connections;

    FeatureInstall install() {
        return [this](engine::App&, Services& services) {
            Events& events = services.events;
            connections.push_back(events.on<SpinStarted>([this](const SpinStarted& e) {
                seen.push_back("SpinStarted " + std::to_string(e.spin));
            }));
            connections.push_back(events.on<ReelsStopped>(
                [this](const ReelsStopped&) { seen.push_back("ReelsStopped"); }));
            connections.push_back(events.on<CreditsChanged>([this](const CreditsChanged& e) {
                seen.push_back(e.kind + " " + std::to_string(static_cast<int>(e.amount)));
            }));
            connections.push_back(
                events.on<RoundOver>([this](const RoundOver&) { seen.push_back("RoundOver"); }));
            connections.push_back(events.on<MachineAtRest>(
                [this](const MachineAtRest&) { seen.push_back("MachineAtRest"); }));
        };
    }
};

TEST_F(ServicesTest, AFeatureHearsTheRoundOfASpinInOrder) {
    EventLog log;
    MachineOptions options;
    options.features.push_back(log.install());
    start(options);
    log.seen.clear();
    store().betAmount = Credits(10);
    const int64_t next = spins() + 1;
    const double before = credits();
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    app().frames(2);
    // The win, paid in steps or at once, comes between the stop and the end of the round.
    std::vector<std::string> order;
    double moved = 0;
    for (const std::string& entry : log.seen) {
        if (entry.rfind("win ", 0) == 0 || entry.rfind("bet ", 0) == 0) {
            moved += std::stod(entry.substr(4));
            if (entry.rfind("win ", 0) == 0) continue;
        }
        order.push_back(entry);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"bet -10", "SpinStarted " + std::to_string(next),
                                               "ReelsStopped", "RoundOver", "MachineAtRest"}));
    EXPECT_DOUBLE_EQ(credits() - before, moved);
}

// What arrives while the machine is busy waits for its rest and then runs once; what arrives
// at rest runs at once.
TEST_F(ServicesTest, AGrantOwedDuringASpinRunsOnceAtRest) {
    Services* services = nullptr;
    MachineOptions options;
    options.features.push_back([&](engine::App&, Services& s) { services = &s; });
    start(options);
    ASSERT_NE(services, nullptr);

    int atRest = 0;
    services->whenAtRest("test at rest", [&] { ++atRest; });
    EXPECT_EQ(atRest, 1);

    int granted = 0;
    bool busyWhenGranted = true;
    ASSERT_TRUE(tapSpin());
    services->whenAtRest("test grant", [&] {
        ++granted;
        busyWhenGranted = state().boolean.areReelsSpinning || app()->scenes().overlayShown();
    });
    EXPECT_EQ(services->rest.owed(), 1u);
    ASSERT_TRUE(runUntil([&] { return granted > 0; }));
    EXPECT_FALSE(busyWhenGranted);
    app().advance(2000);
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(services->rest.owed(), 0u);
}

// A grant of credits through the payout flow while an overlay is up waits for it to close.
TEST_F(ServicesTest, AGrantWaitsForTheOverlayAbove) {
    Services* services = nullptr;
    MachineOptions options;
    options.features.push_back([&](engine::App&, Services& s) { services = &s; });
    start(options);
    ASSERT_TRUE(services->machine.startMinigame());
    const double before = credits();
    bool ran = false;
    services->whenAtRest("test credits", [&] {
        ran = true;
        services->machine.lock();
        services->machine.runPayout(500);
    });
    app().advance(1000);
    EXPECT_FALSE(ran);
    app().pressKey("back");
    ASSERT_TRUE(runUntil([&] { return ran; }));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_DOUBLE_EQ(credits(), before + 500);
}

// Without a feature the replaceable ones do nothing, and a provided one takes their place.
TEST_F(ServicesTest, FeaturesDefaultToDoingNothingUntilProvided) {
    struct CountingGifts : Gifts {
        int* checks;
        explicit CountingGifts(int* c) : checks(c) {}
        bool checkGiftPopup() override {
            ++*checks;
            return false;
        }
    };
    int checks = 0;
    MachineOptions options;
    options.features.push_back([&](engine::App&, Services& s) {
        EXPECT_FALSE(s.features.gifts().checkGiftPopup());
        s.features.provide(std::make_unique<CountingGifts>(&checks));
    });
    start(options);
    scene()->onSplashSceneHide();
    EXPECT_EQ(checks, 1);
}

// Every 21st spin without free spins left asks the game server for the player's rank, through
// the online client a feature provides.
TEST_F(ServicesTest, EveryTwentyFirstSpinAsksForTheRank) {
    struct CountingClient : OnlineClient {
        std::vector<int64_t>* asked;
        explicit CountingClient(std::vector<int64_t>* a) : asked(a) {}
        void requestRank() override { asked->push_back(globals().storeTable.stats.spins); }
    };
    std::vector<int64_t> asked;
    MachineOptions options;
    options.machineData = [](Json& data) { data["reels"]["miniGameAfterXSpins"] = 0; };
    options.features.push_back([&](engine::App&, Services& s) {
        s.features.provide(std::make_unique<CountingClient>(&asked));
    });
    start(options);
    landGrid({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {4, 5, 1, 2, 3}});
    store().stats.spins = 19;
    for (int spin = 0; spin < 3; ++spin) {
        ASSERT_TRUE(tapSpin());
        ASSERT_TRUE(runUntilIdle());
    }
    EXPECT_EQ(asked, (std::vector<int64_t>{21}));
}

}  // namespace
}  // namespace game::core::testing
