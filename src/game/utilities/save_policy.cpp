/*
 * Turns a save occasion into writes of the two records. saveAt drops the saves a round defers,
 * updates the round flag, then picks the records and their order. The records are read from
 * globals() at the moment of writing, so callers change them before they report the occasion.
 */
#include "game/utilities/save_policy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/app/globals.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/records.h"
#include "game/utilities/toast.h"

namespace game {

namespace {

// player and device are bits; deviceFirst is 7, which contains both of them, so it has to be
// compared for equality before any bit is tested.
enum Which { player = 1, device = 2, both = 3, deviceFirst = 4 | 3 };

int recordsOf(SaveOccasion occasion) {
    switch (occasion) {
        case SaveOccasion::initDone:
        case SaveOccasion::scoresUpdated:
        case SaveOccasion::playerChange:
        case SaveOccasion::serverAnswer:
            return player;
        case SaveOccasion::machineConfigs:
        case SaveOccasion::roundProgress:
            return device;
        case SaveOccasion::splashComplete:
        case SaveOccasion::betTaken:
            return deviceFirst;
        case SaveOccasion::roundOver:
        case SaveOccasion::hudChange:
        case SaveOccasion::megaWinCredited:
        case SaveOccasion::levelReached:
        case SaveOccasion::powerupGranted:
        case SaveOccasion::giftEvent:
            // An occasion without a case of its own also ends up writing both records.
            break;
    }
    return both;
}

}  // namespace

void SavePolicy::saveAt(SaveOccasion occasion) {
    // Within a round the credits' own saves wait: the round's end writes them moments later.
    if (inRound_ &&
        (occasion == SaveOccasion::scoresUpdated || occasion == SaveOccasion::megaWinCredited))
        return;
    if (occasion == SaveOccasion::betTaken) inRound_ = true;
    if (occasion == SaveOccasion::roundOver) inRound_ = false;
    const int which = recordsOf(occasion);
    if (which == deviceFirst) {
        saveDevice();
        savePlayer();
        return;
    }
    // A player-only occasion such as playerChange yields 1, yet with a round in play the device
    // record follows, keeping the round's stored balance in step.
    const bool roundInPlay = globals().deviceTable.roundInPlay.has_value();
    if (which & player) savePlayer();
    if ((which & device) || ((which & player) && roundInPlay)) saveDevice();
}

bool SavePolicy::savePlayer() {
    // Counts attempts: a failed write shows in both writes() and failures().
    ++writes_;
    if (loadsave::saveTable(records::toJson(globals().storeTable), records::kStoreFile))
        return true;
    failed(records::kStoreFile);
    return false;
}

bool SavePolicy::saveDevice() {
    ++writes_;
    if (loadsave::saveTable(records::toJson(globals().deviceTable), records::kDeviceFile))
        return true;
    failed(records::kDeviceFile);
    return false;
}

void SavePolicy::failed(std::string_view file) {
    // Copied first, because the string building and output below may change errno.
    const int error = errno;
    ++failures_;
    const std::string line = "orvanti: could not save " + std::string(file) + " in " +
                             globals().documentsDirectory.string() + ": " + std::strerror(error);
    std::fprintf(stderr, "%s\n", line.c_str());
    utility::print(line);
    if (noticeShown_) return;
    noticeShown_ = true;
    if (notify) {
        notify(kFailedNotice);
    } else if (auto& toasts = globals().toast) {
        toasts->show(kFailedNotice, 3000);
    }
}

}  // namespace game
