/*
 * Decides, at each point where the game may save, which of the two records to write, in which
 * order, and whether both go as one commit. saveAt and the two single-record savers all end in
 * write, which compares the live tables in globals with a memory of what was last stored, encodes
 * the records it needs and hands them to loadsave::saveTogether. That memory moves on only for
 * content that was written or is held in a journal, so a failed save is tried again with fresh
 * content at the next occasion. The result goes to succeeded or failed, which keep the counts and
 * raise or take down the player's notice.
 */
#include "game/utilities/save_policy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/app/app.h"
#include "engine/display/group.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/records.h"
#include "game/utilities/toast.h"

namespace game {

namespace {

// Bits 1 and 2 name the records; bit 4 only asks for the device record to go first, so deviceFirst
// (4 | 3 = 7) still names both.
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
        case SaveOccasion::roundSettled:
        case SaveOccasion::hudChange:
        case SaveOccasion::megaWinCredited:
        case SaveOccasion::levelReached:
        case SaveOccasion::powerupGranted:
        case SaveOccasion::giftEvent:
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
    // Only the check above reads inRound_; write does not. A score update after betTaken therefore
    // waits until roundOver has cleared the flag.
    if (occasion == SaveOccasion::betTaken) inRound_ = true;
    if (occasion == SaveOccasion::roundOver) inRound_ = false;
    // The stored device record still holds the round start-up has just settled.
    if (occasion == SaveOccasion::roundSettled) storedRound_ = true;
    // For betTaken this is 7: 7 & 1 and 7 & 2 are both non-zero, so both records are named, device
    // first. For initDone it is 1 and only the player record is named.
    const int which = recordsOf(occasion);
    write(which & player, which & device, which == deviceFirst);
}

bool SavePolicy::savePlayer() {
    return write(true, false, false);
}

bool SavePolicy::saveDevice() {
    return write(false, true, false);
}

// True means that everything needed is on disk, also when there was nothing to write. A pending
// commit returns false although its content counts as stored.
bool SavePolicy::write(bool withPlayer, bool withDevice, bool deviceFirst) {
    Globals& g = globals();
    const auto& round = g.deviceTable.roundInPlay;
    // storedRound_ stays set after the live round has gone, until a device record without a round
    // is stored. So the save that clears the round still goes in one commit with the balance it
    // paid into.
    const bool together = storedRound_ || journalPending_ || round;
    if (together) {
        // The commit carries what the occasion names and whatever else the balance and the
        // round need to agree on disk; after an unfinished commit, both, to replace its journal.
        withPlayer = withPlayer || journalPending_ || g.storeTable.credits != storedCredits_;
        withDevice = withDevice || journalPending_ || round != storedRoundEntry_;
    }
    std::string playerContent, deviceContent;
    if (withPlayer) playerContent = loadsave::encodeTable(records::toJson(g.storeTable));
    if (withDevice) deviceContent = loadsave::encodeTable(records::toJson(g.deviceTable));
    // A record whose file already holds it need not go into the commit.
    if (together && !journalPending_) {
        // Only commits skip unchanged records; outside them a named record is rewritten even when
        // its content is the same.
        if (playerContent == storedPlayer_) withPlayer = false;
        if (deviceContent == storedDevice_) withDevice = false;
    }
    std::vector<loadsave::RecordWrite> writes;
    if (withDevice && deviceFirst) writes.push_back({records::kDeviceFile, deviceContent});
    if (withPlayer) writes.push_back({records::kStoreFile, playerContent});
    if (withDevice && !deviceFirst) writes.push_back({records::kDeviceFile, deviceContent});
    if (writes.empty()) return true;
    writes_ += static_cast<int64_t>(writes.size());

    // Moves the memory of the files on; any filename but the store file counts as the device
    // record. Call it only for content that reached the disk, or later commits would leave out a
    // record that was never stored.
    const auto wrote = [&](const loadsave::RecordWrite& w) {
        if (w.filename == records::kStoreFile) {
            storedPlayer_ = w.content;
            storedCredits_ = g.storeTable.credits;
        } else {
            storedDevice_ = w.content;
            storedRoundEntry_ = round;
            storedRound_ = round.has_value();
        }
    };
    const auto names = [&writes] {
        std::string out;
        for (const auto& w : writes) out += (out.empty() ? "" : " and ") + std::string(w.filename);
        return out;
    };

    if (together) {
        // Cleared so that a failure that sets no errno reads as 0 and not as some older error;
        // copied straight after the call, before names() builds strings and could change it.
        errno = 0;
        const loadsave::Commit commit = loadsave::saveTogether(writes);
        const int error = errno;
        // Nothing is taken over here: the stored memory and journalPending_ keep their values, so
        // an earlier journal is still replaced by the next save.
        if (commit == loadsave::Commit::failed) {
            failed(names(), error, static_cast<int64_t>(writes.size()));
            return false;
        }
        // An unfinished commit is what the records read as (its journal), so it counts as
        // stored; the next save writes both again to finish it.
        for (const auto& w : writes) wrote(w);
        journalPending_ = commit == loadsave::Commit::pending;
        if (journalPending_) {
            failed(names() + " (kept in " + std::string(loadsave::kJournalFile) + ")", error, 1);
            return false;
        }
        succeeded();
        return true;
    }

    bool all = true;
    // With no round to keep in step, each record is its own commit, and one that fails does not
    // stop the other.
    for (const auto& w : writes) {
        errno = 0;
        if (loadsave::saveTogether({w}) == loadsave::Commit::written) {
            wrote(w);
        } else {
            failed(w.filename, errno, 1);
            all = false;
        }
    }
    if (all) succeeded();
    return all;
}

void SavePolicy::succeeded() {
    if (!failing_) return;
    const std::string line = "orvanti: the records are saved again, after " +
                             std::to_string(failingFor_) + " failed saves";
    std::fprintf(stderr, "%s\n", line.c_str());
    utility::print(line);
    failing_ = false;
    failingFor_ = 0;
    failReason_.clear();
    hideNotice();
}

// failingFor_ already includes this call when the line is built. Three single failures for one
// reason and a fourth for another give two lines, the second saying 4 failed saves so far.
void SavePolicy::failed(std::string_view files, int error, int64_t count) {
    failures_ += count;
    failingFor_ += count;
    const std::string why = globals().documentsDirectory.string() + ": " +
                            (error ? std::strerror(error) : "the write failed");
    // Once per change of state: the first failure and each new reason, not every save.
    if (!failing_ || why != failReason_) {
        std::string line = "orvanti: could not save " + std::string(files) + " in " + why;
        if (failing_) line += " (" + std::to_string(failingFor_) + " failed saves so far)";
        line += "; play goes on and every save tries again";
        std::fprintf(stderr, "%s\n", line.c_str());
        utility::print(line);
        failReason_ = why;
    }
    failing_ = true;
    showNotice();
}

void SavePolicy::showNotice() {
    if (notify) {
        if (!noticeUp_) notify(kFailedNotice);
        noticeUp_ = true;
        return;
    }
    auto& toasts = globals().toast;
    if (!toasts) return;
    // Up until saves work again: shown again if the player tapped it away meanwhile.
    if (noticeUp_ && (!notice_ || !notice_->isRemoved())) return;
    notice_ = toasts->show(kFailedNotice, 0);
    noticeUp_ = true;
}

void SavePolicy::hideNotice() {
    if (!noticeUp_) return;
    noticeUp_ = false;
    if (withdraw) withdraw();
    if (notice_ && !notice_->isRemoved()) {
        // The slide-in may still be running on the group, so its tweens end before it is removed.
        if (Globals& g = globals(); g.app) g.app->tweens().cancelTarget(*notice_);
        notice_->removeSelf();
    }
    notice_.reset();
}

int SavePolicy::exitCode(int code) const {
    if (!failing_) return code;
    std::fprintf(stderr, "orvanti: the last save of the records failed (%lld failed saves)\n",
                 static_cast<long long>(failures_));
    return code != 0 ? code : 1;
}

}  // namespace game
