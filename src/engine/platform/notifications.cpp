/*
 * Keeps local notifications in a JSON file and delivers them by the wall clock, either as the
 * launch event or to tap listeners while the game runs. The constructor loads the file, turns what
 * is already due into the launch event and then hooks deliverDue() to every frame. scheduled_ is
 * the working list, and each change to it after loading is followed by save(), so the file can
 * carry it over to the next run. eventFor() gives both routes the same event shape, differing only
 * in applicationState.
 */
#include "engine/platform/notifications.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/files/files.h"

namespace engine {

namespace {

// An id or a time read from the file: whole numbers only, anything else is unusable.
std::optional<int64_t> wholeNumber(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(u);
    }
    return std::nullopt;
}

}  // namespace

DesktopNotifications::DesktopNotifications(App& app, std::filesystem::path file,
                                           std::optional<std::string> launchItem)
    : app_(app), file_(std::move(file)) {
    load();
    // One that fell due while the game was closed launches it, as a tap in the tray would.
    const int64_t now = app_.wallClock().nowSeconds();
    // Splits the list into still pending, then due; a time equal to now counts as due. With now at
    // 1000 and times 900, 950 and 1200, the one at 950 becomes the launch event, 900 is dropped
    // unreported and 1200 stays. The event is built before the erase because latest points into
    // the erased range.
    auto due = std::partition(scheduled_.begin(), scheduled_.end(),
                              [now](const Scheduled& s) { return s.fireAt > now; });
    if (due != scheduled_.end()) {
        auto latest = std::max_element(
            due, scheduled_.end(),
            [](const Scheduled& a, const Scheduled& b) { return a.fireAt < b.fireAt; });
        launch_ = eventFor(*latest, false);
        scheduled_.erase(due, scheduled_.end());
        save();
    }
    // An item given at launch replaces any launch event taken from the file, though the due
    // entries have been removed all the same.
    if (launchItem) {
        launch_ = eventFor({0, now, "", nlohmann::json{{"item", *launchItem}}}, false);
    }
    frame_ = app_.addFrameListener([this](const FrameEvent&) { deliverDue(); });
}

DesktopNotifications::~DesktopNotifications() = default;

NotificationEvent DesktopNotifications::eventFor(const Scheduled& notification, bool running) {
    // custom is always an object in the event, empty if something else was scheduled, so listeners
    // can look up keys without checking its type first.
    return NotificationEvent{{"name", "notification"},
                             {"type", "local"},
                             {"id", notification.id},
                             {"alert", notification.text},
                             {"custom", notification.custom.is_object() ? notification.custom
                                                                        : nlohmann::json::object()},
                             {"applicationState", running ? "active" : "inactive"}};
}

int64_t DesktopNotifications::schedule(int64_t secondsAhead, const std::string& text,
                                       const nlohmann::json& custom) {
    const int64_t now = app_.wallClock().nowSeconds();
    // A negative delay counts as zero and falls due at the next frame's check. The sum is tested
    // by subtraction, since now + ahead could overflow; a delay too long to represent is held at
    // INT64_MAX.
    const int64_t ahead = std::max<int64_t>(0, secondsAhead);
    const int64_t fireAt = ahead > INT64_MAX - now ? INT64_MAX : now + ahead;
    // Entries loaded from the file keep their ids, so the counter is first moved past them: with a
    // stored id of 7 the next is at least 8.
    for (const auto& s : scheduled_) nextId_ = std::max(nextId_, s.id + 1);
    const int64_t id = nextId_++;
    scheduled_.push_back({id, fireAt, text, custom});
    save();
    return id;
}

void DesktopNotifications::cancelAll() {
    if (scheduled_.empty()) return;
    scheduled_.clear();
    save();
}

Connection DesktopNotifications::addTapListener(TapListener listener) {
    return listeners_.add(std::move(listener));
}

void DesktopNotifications::deliverDue() {
    if (scheduled_.empty()) return;
    const int64_t now = app_.wallClock().nowSeconds();
    std::vector<Scheduled> due;
    // Due entries leave the list and the file before any listener runs. A listener may therefore
    // schedule or cancel without disturbing the loop, and one that ends the game does not cause a
    // second delivery at the next start. cancelAll() called from a listener does not stop the rest
    // of this batch.
    std::erase_if(scheduled_, [&](const Scheduled& s) {
        if (s.fireAt > now) return false;
        due.push_back(s);
        return true;
    });
    if (due.empty()) return;
    save();
    for (const auto& notification : due) {
        const NotificationEvent event = eventFor(notification, true);
        listeners_.walk([&](const TapListener& listener) {
            listener(event);
            return false;
        });
    }
}

// A file that can't be read or isn't a list leaves nothing scheduled. A bad entry is skipped on
// its own, while a missing text or custom just falls back to empty.
void DesktopNotifications::load() {
    const auto text = readFile(file_);
    if (!text) return;  // none scheduled
    const auto stored = parseJson(*text);
    if (!stored) {
        logLine("notifications: ignoring " + file_.filename().string() + ": not valid JSON");
        return;
    }
    if (!stored->is_array()) {
        logLine("notifications: ignoring " + file_.filename().string() + ": not a list");
        return;
    }
    int unusable = 0;
    for (const auto& entry : *stored) {
        const auto id =
            entry.is_object() && entry.contains("id") ? wholeNumber(entry["id"]) : std::nullopt;
        const auto fireAt = entry.is_object() && entry.contains("fireAt")
                                ? wholeNumber(entry["fireAt"])
                                : std::nullopt;
        if (!id || !fireAt) {
            ++unusable;
            continue;
        }
        Scheduled s{*id, *fireAt, {}, nlohmann::json::object()};
        if (entry.contains("text") && entry["text"].is_string()) s.text = entry["text"];
        // Passing through text converts between the file's ordered JSON type and the plain one
        // held in memory; save() does the reverse.
        if (entry.contains("custom") && entry["custom"].is_object())
            s.custom = nlohmann::json::parse(entry["custom"].dump());
        scheduled_.push_back(std::move(s));
    }
    if (unusable > 0)
        logLine("notifications: ignoring " + std::to_string(unusable) + " entr" +
                (unusable == 1 ? "y" : "ies") + " of " + file_.filename().string() +
                " without a whole id and fireAt");
}

void DesktopNotifications::save() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& s : scheduled_) {
        list.push_back({{"id", s.id},
                        {"fireAt", s.fireAt},
                        {"text", s.text},
                        {"custom", nlohmann::ordered_json::parse(s.custom.dump())}});
    }
    // A failed write is only logged: the list in memory stands and still fires in this run, but
    // the file keeps its earlier state.
    if (!writeJsonFile(file_, list)) logLine("notifications: could not write " + file_.string());
}

}  // namespace engine
