#pragma once
// A load-once table: the first request for a key starts its load, later ones
// wait for the same outcome, a failure is remembered for good. Loads of
// different keys run one at a time in the order first requested, on the
// table's own worker; a caller that stops waiting never cancels a load.
// Thread-safe: the lock covers single lookups only, never a load or a wait.

#include "platform/concurrency/ThreadPool.h"

#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <variant>

namespace ombrisonic {

template <typename Key, typename Value>
class KokoroAneLazyTable {
public:
    using Load = std::function<Value()>;

    // The value for the key, loaded with `load` if nobody has yet. Throws the
    // load's error (stored: later calls throw it again without loading).
    Value value(const Key& key, Load load) {
        std::shared_future<Value> task;
        {
            std::lock_guard lock(mutex_);
            if (const auto it = entries_.find(key); it != entries_.end()) {
                if (const auto* loaded = std::get_if<Value>(&it->second)) return *loaded;
                if (const auto* failed = std::get_if<std::exception_ptr>(&it->second)) {
                    std::rethrow_exception(*failed);
                }
                task = std::get<std::shared_future<Value>>(it->second);
            } else {
                // One worker: loads queue behind each other in request order.
                task = worker_.submit(std::move(load)).share();
                entries_.emplace(key, task);
            }
        }
        task.wait();
        std::lock_guard lock(mutex_);
        auto& entry = entries_.at(key);
        try {
            Value value = task.get();
            if (std::holds_alternative<std::shared_future<Value>>(entry)) entry = value;
            return value;
        } catch (...) {
            if (std::holds_alternative<std::shared_future<Value>>(entry)) entry = std::current_exception();
            throw;
        }
    }

    bool hasFailed(const Key& key) const {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(key);
        return it != entries_.end() && std::holds_alternative<std::exception_ptr>(it->second);
    }

    bool isLoaded(const Key& key) const {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(key);
        return it != entries_.end() && std::holds_alternative<Value>(it->second);
    }

private:
    using Entry = std::variant<std::shared_future<Value>, Value, std::exception_ptr>;
    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
    platform::ThreadPool worker_{1};  // last: drains queued loads before the entries go
};

}  // namespace ombrisonic
