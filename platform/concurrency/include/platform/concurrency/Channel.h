#pragma once
// A closable, thread-safe FIFO between producers and consumers that ends
// normally or with an error.

#include "platform/concurrency/CancellationError.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace platform {

// What a bounded channel does with a value sent while it is full.
enum class ChannelOverflow {
    block,       // the sender waits for room
    dropOldest,  // the oldest buffered value is discarded to make room
    dropNewest,  // the value being sent is discarded
};

// Every member is thread-safe; any number of threads may send and receive.
// Receivers get the values in send order; once the channel is closed and its
// buffer drained they get end-of-stream (std::nullopt) or, when it was closed
// with an error, that error rethrown on every later receive.
template <typename T>
class Channel {
public:
    // Unbounded: send never waits and never drops.
    Channel() = default;

    // At most `capacity` buffered values (> 0); `overflow` says what a send
    // into a full channel does.
    explicit Channel(std::size_t capacity, ChannelOverflow overflow = ChannelOverflow::block)
        : capacity_(capacity), overflow_(overflow) {
        if (capacity == 0) {
            throw std::invalid_argument("channel capacity must be at least 1");
        }
    }

    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // False when the channel is closed (the value is not taken). True otherwise,
    // including when a drop policy discarded a value. With the block policy it
    // waits for room without a way to cancel; see the stop-token overload.
    bool send(T value) { return send(std::move(value), std::stop_token{}); }

    // As send(value); with the block policy, throws CancellationError when stop
    // is requested before room appears. Also throws at once when stop is
    // already requested.
    bool send(T value, std::stop_token stop) {
        std::unique_lock lock(mutex_);
        checkCancellation(stop);
        if (closed_) {
            return false;
        }
        if (items_.size() >= capacity_) {
            switch (overflow_) {
            case ChannelOverflow::dropNewest:
                return true;
            case ChannelOverflow::dropOldest:
                items_.pop_front();
                break;
            case ChannelOverflow::block:
                notFull_.wait(lock, stop, [&] { return closed_ || items_.size() < capacity_; });
                checkCancellation(stop);
                if (closed_) {
                    return false;
                }
                break;
            }
        }
        items_.push_back(std::move(value));
        // notify_all: a single woken receiver might be cancelled and leave
        // the value for a sleeping one.
        notEmpty_.notify_all();
        return true;
    }

    // Next value in order; std::nullopt once closed normally and drained;
    // rethrows the closing error once closed with one and drained. Waits while
    // empty and open. Throws CancellationError when stop is requested (stop
    // wins over buffered values, so a cancelled consumer stops promptly).
    std::optional<T> receive(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        checkCancellation(stop);
        notEmpty_.wait(lock, stop, [&] { return closed_ || !items_.empty(); });
        checkCancellation(stop);
        return takeLocked();
    }

    // A buffered value if there is one, never waiting. Otherwise std::nullopt,
    // or the closing error rethrown when the channel ended with one; use
    // closed() to tell "nothing yet" from end-of-stream.
    std::optional<T> tryReceive() {
        std::lock_guard lock(mutex_);
        if (items_.empty() && !closed_) {
            return std::nullopt;
        }
        return takeLocked();
    }

    // Ends the stream: normally when `error` is null, else with that error.
    // Buffered values are still delivered first. Wakes every waiting sender
    // and receiver. Only the first close counts; it returns true.
    bool close(std::exception_ptr error = nullptr) {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return false;
        }
        closed_ = true;
        error_ = std::move(error);
        // Notified under the lock: a woken receiver may destroy the channel.
        notEmpty_.notify_all();
        notFull_.notify_all();
        return true;
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // Buffered values not yet received.
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    // Requires the lock, and a value or a closed channel.
    std::optional<T> takeLocked() {
        if (items_.empty()) {
            if (error_) {
                std::rethrow_exception(error_);
            }
            return std::nullopt;
        }
        std::optional<T> value(std::move(items_.front()));
        items_.pop_front();
        notFull_.notify_all();
        return value;
    }

    mutable std::mutex mutex_;
    std::condition_variable_any notEmpty_;
    std::condition_variable_any notFull_;
    std::deque<T> items_;
    std::size_t capacity_ = std::numeric_limits<std::size_t>::max();
    ChannelOverflow overflow_ = ChannelOverflow::block;
    bool closed_ = false;
    std::exception_ptr error_;
};

}  // namespace platform
