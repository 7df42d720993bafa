#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/connection.h"

namespace engine {

class App;

// The event of a tapped local notification: {"name": "notification", "type": "local",
// "id": ..., "alert": text, "custom": {...}, "applicationState": "active" | "inactive"}.
using NotificationEvent = nlohmann::json;

// Local notifications: one scheduled some seconds ahead with a text and custom data; all of the
// app's cancelled at once; a tap reported as an event, and the notification that launched the
// app kept as its launch argument.
class Notifications {
  public:
    using TapListener = std::function<void(const NotificationEvent&)>;
    virtual ~Notifications() = default;

    // Returns the notification's id (> 0).
    virtual int64_t schedule(int64_t secondsAhead, const std::string& text,
                             const nlohmann::json& custom) = 0;
    virtual void cancelAll() = 0;
    virtual Connection addTapListener(TapListener listener) = 0;
    // The tapped notification that launched the app, if one did.
    virtual std::optional<NotificationEvent> launchNotification() const = 0;
};

// The desktop stand-in. Scheduled notifications are kept in a JSON file in the documents
// directory, so they outlive the run. One that falls due while the game runs is delivered as a
// tap at once; one that fell due while the game was closed is taken at the next launch as the
// notification that launched it. A launch argument given on the command line takes precedence.
class DesktopNotifications final : public Notifications {
  public:
    struct Scheduled {
        int64_t id = 0;
        int64_t fireAt = 0;  // wall-clock seconds
        std::string text;
        nlohmann::json custom;
    };

    // file: where the scheduled notifications are kept. launchItem: the launch as if from a
    // tapped notification carrying {"item": launchItem}.
    DesktopNotifications(App& app, std::filesystem::path file,
                         std::optional<std::string> launchItem = std::nullopt);
    ~DesktopNotifications() override;

    int64_t schedule(int64_t secondsAhead, const std::string& text,
                     const nlohmann::json& custom) override;
    void cancelAll() override;
    Connection addTapListener(TapListener listener) override;
    std::optional<NotificationEvent> launchNotification() const override { return launch_; }

    const std::vector<Scheduled>& scheduled() const { return scheduled_; }

    static NotificationEvent eventFor(const Scheduled& notification, bool running);

  private:
    void load();
    void save() const;
    void deliverDue();

    App& app_;
    std::filesystem::path file_;
    std::vector<Scheduled> scheduled_;
    std::optional<NotificationEvent> launch_;
    ListenerList<TapListener> listeners_;
    Connection frame_;
    int64_t nextId_ = 1;
};

}  // namespace engine
