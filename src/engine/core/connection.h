#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// A registration that ends when the Connection is destroyed or disconnected (move-only). Scenes
// keep theirs as members, so every listener they added goes away with them. Safe to outlive
// the thing it is connected to.
class Connection {
  public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, {})) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            disconnect_ = std::exchange(other.disconnect_, {});
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (auto fn = std::exchange(disconnect_, {})) fn();
    }
    bool connected() const { return static_cast<bool>(disconnect_); }
    // Leaves the registration in place for the lifetime of its list.
    void release() { disconnect_ = {}; }

  private:
    std::function<void()> disconnect_;
};

// An ordered list of listeners that may be added to and removed from while it is being
// walked: a walk sees the listeners present when it began, minus those removed since.
template <typename Fn>
class ListenerList {
  public:
    struct Entry {
        Fn fn;
        bool removed = false;
    };

    Connection add(Fn fn) {
        auto entry = std::make_shared<Entry>(Entry{std::move(fn)});
        state_->entries.push_back(entry);
        std::weak_ptr<State> weakState = state_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Connection([weakState, weakEntry] {
            auto s = weakState.lock();
            auto e = weakEntry.lock();
            if (!s || !e) return;
            e->removed = true;
            s->dirty = true;
            if (s->walking == 0) s->compact();
        });
    }

    // Calls visit(fn) for each live listener in order (newest last); visit returns true to stop.
    template <typename Visit>
    bool walk(Visit&& visit) {
        const auto snapshot = state_->entries;
        auto state = state_;
        ++state->walking;
        bool stopped = false;
        for (const auto& entry : snapshot) {
            if (entry->removed) continue;
            if (visit(entry->fn)) {
                stopped = true;
                break;
            }
        }
        --state->walking;
        if (state->walking == 0 && state->dirty) state->compact();
        return stopped;
    }

    // Same, newest first.
    template <typename Visit>
    bool walkNewestFirst(Visit&& visit) {
        const auto snapshot = state_->entries;
        auto state = state_;
        ++state->walking;
        bool stopped = false;
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            if ((*it)->removed) continue;
            if (visit((*it)->fn)) {
                stopped = true;
                break;
            }
        }
        --state->walking;
        if (state->walking == 0 && state->dirty) state->compact();
        return stopped;
    }

    size_t size() const {
        size_t n = 0;
        for (const auto& e : state_->entries) n += e->removed ? 0 : 1;
        return n;
    }
    void clear() {
        for (auto& e : state_->entries) e->removed = true;
        state_->dirty = true;
        if (state_->walking == 0) state_->compact();
    }

  private:
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        int walking = 0;
        bool dirty = false;
        void compact() {
            std::erase_if(entries, [](const auto& e) { return e->removed; });
            dirty = false;
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace engine
