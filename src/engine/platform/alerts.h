#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/platform/style.h"

namespace engine {

class App;
class Group;

// How the player left an alert: the 1-based number of the button chosen, or cancelled (the
// back key) with index 0.
struct AlertAnswer {
    int index = 0;
    bool cancelled = false;
};

// Native alerts with buttons. show() returns at once; the answer comes later through the
// callback, at most once per alert.
class Alerts {
  public:
    using Callback = std::function<void(const AlertAnswer&)>;
    virtual ~Alerts() = default;

    // Returns the alert's id (> 0).
    virtual int show(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons, Callback onAnswer) = 0;
    // Takes an alert away unanswered (queued or on screen); its callback is not called.
    virtual void dismiss(int id) = 0;
    // An alert is on screen.
    virtual bool showing() const = 0;
};

// Alerts drawn by the engine as a modal dialog on a layer of its own above every scene and
// overlay. One is on screen at a time; later ones wait their turn. The back key cancels the
// one on screen; every key is reported handled while it shows, so the screen below never
// sees one.
class DrawnAlerts final : public Alerts {
  public:
    explicit DrawnAlerts(App& app, PlatformStyle style = {});
    ~DrawnAlerts() override;

    int show(const std::string& title, const std::string& message,
             const std::vector<std::string>& buttons, Callback onAnswer) override;
    void dismiss(int id) override;
    bool showing() const override { return current_ != nullptr; }

    // The dialog on screen (null when none); its buttons are named "alertButton1", ...
    std::shared_ptr<Group> dialog() const;

  private:
    struct Pending {
        int id = 0;
        std::string title, message;
        std::vector<std::string> buttons;
        Callback onAnswer;
    };
    void present();
    void answer(int id, AlertAnswer result);
    Group& layer();

    App& app_;
    PlatformStyle style_;
    std::shared_ptr<Group> layer_;
    std::deque<Pending> queue_;
    std::unique_ptr<Pending> current_;
    std::shared_ptr<Group> dialog_;
    Connection keys_;
    int nextId_ = 1;
};

}  // namespace engine
