#pragma once
// Typed reads of the user's stored settings. The settings store provides
// the real one; MemoryUserDefaults serves tests and registered defaults.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace talvero {

// Thread-safe.
class UserDefaultsReader {
public:
    virtual ~UserDefaultsReader() = default;
    // Each gives nothing when the key is missing or holds another type.
    virtual std::optional<bool> boolValue(const std::string& key) const = 0;
    virtual std::optional<double> numberValue(const std::string& key) const = 0;
    virtual std::optional<std::string> stringValue(const std::string& key) const = 0;
};

class MemoryUserDefaults final : public UserDefaultsReader {
public:
    using Value = std::variant<bool, double, std::string>;

    void set(const std::string& key, Value value) {
        std::lock_guard lock(mutex_);
        values_[key] = std::move(value);
    }
    void remove(const std::string& key) {
        std::lock_guard lock(mutex_);
        values_.erase(key);
    }

    std::optional<bool> boolValue(const std::string& key) const override { return get<bool>(key); }
    std::optional<double> numberValue(const std::string& key) const override { return get<double>(key); }
    std::optional<std::string> stringValue(const std::string& key) const override { return get<std::string>(key); }

private:
    template <typename T>
    std::optional<T> get(const std::string& key) const {
        std::lock_guard lock(mutex_);
        auto found = values_.find(key);
        if (found == values_.end()) return std::nullopt;
        if (const T* value = std::get_if<T>(&found->second)) return *value;
        return std::nullopt;
    }

    mutable std::mutex mutex_;
    std::map<std::string, Value> values_;
};

}  // namespace talvero
