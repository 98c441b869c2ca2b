#pragma once
// The subscriber's end of a result stream of the sliding-window recognizer.
// Values arrive in order; the stream ends normally or with an error that
// every later receive rethrows. Dropping the subscription (or cancel()) ends
// the stream and tells the producer, which then stops sending to it.
// Thread-safe like Channel; the object itself is move-only.

#include "platform/concurrency/Channel.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace ombrisonic {

template <typename T>
class SlidingWindowSubscription {
public:
    // `onTerminate` runs once, when the subscriber goes away; it must not
    // assume the producer still exists (it holds it weakly).
    SlidingWindowSubscription(std::shared_ptr<platform::Channel<T>> channel, std::function<void()> onTerminate)
        : channel_(std::move(channel)), onTerminate_(std::move(onTerminate)) {}

    ~SlidingWindowSubscription() { cancel(); }

    SlidingWindowSubscription(SlidingWindowSubscription&& other) noexcept
        : channel_(std::move(other.channel_)), onTerminate_(std::exchange(other.onTerminate_, nullptr)) {}
    SlidingWindowSubscription& operator=(SlidingWindowSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            channel_ = std::move(other.channel_);
            onTerminate_ = std::exchange(other.onTerminate_, nullptr);
        }
        return *this;
    }
    SlidingWindowSubscription(const SlidingWindowSubscription&) = delete;
    SlidingWindowSubscription& operator=(const SlidingWindowSubscription&) = delete;

    // Next value; std::nullopt at the normal end; the closing error rethrown.
    std::optional<T> receive(std::stop_token stop = {}) { return channel_->receive(stop); }
    // A value already buffered, never waiting (see Channel::tryReceive).
    std::optional<T> tryReceive() { return channel_->tryReceive(); }
    bool closed() const { return channel_->closed(); }

    // Ends this subscription: buffered values are still readable, nothing new arrives.
    void cancel() {
        if (!channel_) return;
        channel_->close();
        if (auto terminate = std::exchange(onTerminate_, nullptr)) terminate();
    }

private:
    std::shared_ptr<platform::Channel<T>> channel_;
    std::function<void()> onTerminate_;
};

}  // namespace ombrisonic
