#pragma once
// Change notification for main-thread objects: a list of callbacks that a
// value, a record or a service calls when something observable changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Keeps one connection alive; destroying or resetting it disconnects.
// Outliving the signal is fine. Move-only. Not thread-safe: main thread only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Subscription(Subscription&& other) noexcept : disconnect_(std::exchange(other.disconnect_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            disconnect_ = std::exchange(other.disconnect_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto disconnect = std::exchange(disconnect_, {})) disconnect();
    }
    bool connected() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

// Callbacks run in connection order. A callback may connect or disconnect
// others (or itself) while the signal is being emitted: one disconnected
// during an emission is not called afterwards; one connected during it is
// called from the next emission on. Not thread-safe: main thread only.
template <typename... Args>
class Signal {
public:
    using Callback = std::function<void(const Args&...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription connect(Callback callback) {
        auto added = std::make_shared<Slot>(Slot{std::move(callback), true});
        slots_->push_back(added);
        return Subscription([weakSlots = std::weak_ptr<Slots>(slots_), weakSlot = std::weak_ptr<Slot>(added)] {
            auto slots = weakSlots.lock();
            auto slot = weakSlot.lock();
            if (!slots || !slot) return;
            slot->live = false;
            std::erase(*slots, slot);
        });
    }

    void emit(const Args&... args) const {
        // A snapshot, so callbacks may change the list while it runs.
        const auto snapshot = *slots_;
        for (const auto& slot : snapshot) {
            if (slot->live) slot->callback(args...);
        }
    }

    std::size_t connectionCount() const { return slots_->size(); }

private:
    struct Slot {
        Callback callback;
        bool live;
    };
    using Slots = std::vector<std::shared_ptr<Slot>>;
    std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

}  // namespace platform
