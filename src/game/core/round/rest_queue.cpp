#include "game/core/round/rest_queue.h"

#include <utility>

#include "engine/app/app.h"
#include "game/core/events.h"
#include "game/utilities/developer_log.h"

namespace game::core {

RestQueue::RestQueue(engine::App& app, Events& events, std::function<bool()> atRest)
    : app_(app), events_(events), atRest_(std::move(atRest)) {
    frames_ = app_.addFrameListener([this](const engine::FrameEvent&) { frame(); });
}

RestQueue::~RestQueue() = default;

void RestQueue::whenAtRest(std::string source, std::function<void()> grant) {
    if (!grant) return;
    if (owed_.empty() && atRest_()) {
        grant();
        return;
    }
    utility::printDebug("owed until the machine is at rest: " + source);
    owed_.push_back({std::move(source), std::move(grant)});
}

void RestQueue::frame() {
    const bool rest = atRest_();
    if (rest && !wasAtRest_) events_.emit(MachineAtRest{});
    wasAtRest_ = rest;
    // One grant per frame: a grant usually starts something (a payout, an overlay), and the
    // next one waits until that has ended too.
    if (!rest || owed_.empty()) return;
    Grant grant = std::move(owed_.front());
    owed_.pop_front();
    grant.run();
    wasAtRest_ = atRest_();
}

}  // namespace game::core
