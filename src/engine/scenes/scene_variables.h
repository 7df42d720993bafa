#pragma once

#include <any>
#include <map>
#include <string>

namespace engine {

// The scene manager's small key/value store shared across scenes. Values are of any type
// (flags, texts, callbacks); get() with the wrong type gives the fallback.
class SceneVariables {
  public:
    template <typename T>
    void set(const std::string& key, T value) {
        values_[key] = std::move(value);
    }
    void set(const std::string& key, const char* value) { values_[key] = std::string(value); }

    template <typename T>
    T get(const std::string& key, T fallback = T{}) const {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        if (const T* v = std::any_cast<T>(&it->second)) return *v;
        return fallback;
    }
    template <typename T>
    const T* find(const std::string& key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    bool has(const std::string& key) const { return values_.count(key) > 0; }
    void remove(const std::string& key) { values_.erase(key); }
    void clear() { values_.clear(); }

  private:
    std::map<std::string, std::any> values_;
};

}  // namespace engine
