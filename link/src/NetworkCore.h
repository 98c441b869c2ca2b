#pragma once
// What the network thread and its sockets share: the Asio context and the
// main executor. Kept alive by every socket, so a socket never outlives it.

#include "sembrel/LinkNetwork.h"

#include <asio.hpp>

#include <algorithm>
#include <mutex>
#include <vector>

namespace sembrel {

struct LinkNetwork::Core {
    // A socket or acceptor that the network closes when it shuts down, so
    // that no pending operation keeps it (and the context) alive.
    class Closable {
    public:
        virtual ~Closable() = default;
        virtual void closeNow() = 0;  // network thread
    };

    explicit Core(Executor main) : mainExecutor(std::move(main)) {}

    void track(const std::shared_ptr<Closable>& closable) {
        std::lock_guard lock(mutex);
        // Gone ones are dropped once they could be half the list: a few
        // steps per connection however many are open.
        if (open.size() >= sweepAt) {
            std::erase_if(open, [](const auto& weak) { return weak.expired(); });
            sweepAt = std::max<std::size_t>(64, 2 * open.size());
        }
        open.push_back(closable);
    }

    // Network thread: closes everything still open; pending operations then
    // complete as aborted and release what they hold.
    void closeAll() {
        std::vector<std::weak_ptr<Closable>> snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot.swap(open);
        }
        for (const auto& weak : snapshot) {
            if (auto closable = weak.lock()) closable->closeNow();
        }
    }

    asio::io_context io;
    Executor mainExecutor;
    std::mutex mutex;
    std::vector<std::weak_ptr<Closable>> open;
    std::size_t sweepAt = 64;  // under mutex
};

}  // namespace sembrel
