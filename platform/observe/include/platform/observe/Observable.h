#pragma once
// A value that tells its observers when it changes, and only then: setting an
// equal value notifies no one. One per observable property of a record or a
// service. Not thread-safe: main thread only.

#include "platform/observe/Signal.h"

#include <utility>

namespace platform {

template <typename T>
class Observable {
public:
    Observable() = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)

    // True when the value changed (and observers were told, after the store).
    bool set(T value) {
        if (value_ == value) return false;
        value_ = std::move(value);
        changed_.emit(value_);
        return true;
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // `callback` receives the new value after each change. Observing does not
    // change the value, so a read-only view may be observed.
    [[nodiscard]] Subscription observe(typename Signal<T>::Callback callback) const {
        return changed_.connect(std::move(callback));
    }

private:
    T value_{};
    mutable Signal<T> changed_;
};

}  // namespace platform
