// The record loader: a gamestore.json or devicestore.json as start-up reads it. The file's
// text is decoded (plain JSON or Base64 of it) and read into both typed records with their
// defaults; the player gets the current score buckets and a bet settled on the shipped ladder,
// the round left open is settled, one spin is played through the wallet, and both records are
// written back and read again. What the game writes must read back as the same record.
#include "game/utilities/records.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/random.h"
#include "game/core/bet.h"
#include "game/core/definition.h"
#include "game/core/round/round_record.h"
#include "game/core/wallet/wallet.h"
#include "game/utilities/clock_time.h"
#include "game/utilities/loadsave.h"
#include "support.h"

using namespace game;
using Json = records::Json;

namespace {

constexpr int64_t kNow = 1'700'000'000;
// The shipped machine's bet ladder (machinedata.json's betAmounts).
const std::vector<double> kLadder{5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000};
constexpr double kLevelsNeeded = 5;

// The shipped machine, which bounds what a round left open may be owed.
const core::MachineDefinition& shippedMachine() {
    static const core::DefinitionLoad load = core::loadDefinition(ORVANTI_SHIPPED_MACHINE);
    if (!load.ready()) fuzz::fail("the shipped machine does not load");
    return load.definition;
}

void roundTrip(const Json& written, const char* what) {
    const auto back = loadsave::decodeTable(loadsave::encodeTable(written));
    if (!back || *back != written) fuzz::fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto table = loadsave::decodeTable(content);
    // Start-up treats anything but an object as no record at all.
    const Json stored = table && table->is_object() ? *table : Json::object();

    engine::Random random(fuzz::hashOf(content));
    records::PlayerRecord player = records::readPlayer(stored, kNow, random);
    const records::ScoreKeys keys = records::scoreKeys(utility::calendarAt(kNow, 0));
    records::ensureScoreBuckets(player, keys);
    const int open = core::bet::cap(static_cast<double>(player.level), kLevelsNeeded,
                                    static_cast<int>(kLadder.size()));
    player.betAmount = records::nearestOpenRung(kLadder, open, player.betAmount);
    records::DeviceRecord device =
        records::readDevice(stored, kNow, "0f8fad5b-d9cb-469f-a165-70867728950e");

    // The round the last run left open is settled, then one spin is played: its bet and a win
    // of twice the bet.
    Wallet wallet([&player]() -> records::PlayerRecord& { return player; },
                  [&keys] { return keys; });
    core::round_record::settle(device, player, wallet, &shippedMachine());
    wallet.chargeBet(player.betAmount);
    wallet.creditWin(player.betAmount + player.betAmount);

    const Json playerJson = records::toJson(player);
    roundTrip(playerJson, "a saved player record does not decode to what was saved");
    const Json playerAgain = records::toJson(records::readPlayer(playerJson, kNow, random));
    if (playerAgain != playerJson) fuzz::fail("a saved player record reads back differently");

    const Json deviceJson = records::toJson(device);
    roundTrip(deviceJson, "a saved device record does not decode to what was saved");
    const Json deviceAgain = records::toJson(records::readDevice(deviceJson, kNow, "other"));
    if (deviceAgain != deviceJson) fuzz::fail("a saved device record reads back differently");
    return 0;
}
