#pragma once
// One property of the settings store: its value in memory, the user-defaults
// key it mirrors and the write that puts it there. Every assignment writes the
// key, also when the value is unchanged; observers hear only of real changes
// (a Double NaN never equals anything, so assigning it always notifies).
// Not thread-safe: main thread only.

#include "platform/observe/Observable.h"

#include <functional>
#include <string>
#include <utility>

namespace talvero {

template <typename T>
class Setting {
public:
    using Writer = std::function<void(const std::string& key, const T& value)>;

    Setting(std::string key, T initial, Writer write)
        : key_(std::move(key)), value_(std::move(initial)), write_(std::move(write)) {}
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    const std::string& key() const { return key_; }
    const T& get() const { return value_.get(); }
    operator const T&() const { return value_.get(); }  // NOLINT(google-explicit-constructor)

    // Writes the key, then stores the value and, when it differs, notifies.
    void set(T value) {
        write_(key_, value);
        value_.set(std::move(value));
    }
    Setting& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // Writes the current value under the key again.
    void save() const { write_(key_, value_.get()); }

    // `callback` receives the new value after each change.
    [[nodiscard]] platform::Subscription observe(std::function<void(const T&)> callback) const {
        return value_.observe(std::move(callback));
    }

private:
    std::string key_;
    platform::Observable<T> value_;
    Writer write_;
};

}  // namespace talvero
