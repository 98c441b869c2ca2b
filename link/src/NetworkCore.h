#pragma once
// What the network thread and its sockets share: the Asio context and the
// main executor. Kept alive by every socket, so a socket never outlives it.

#include "sembrel/LinkNetwork.h"

#include <asio.hpp>

#include <algorithm>
#include <mutex>
#include <vector>

namespace sembrel {

class AsioConnection;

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
        add(open, sweepAt, closable);
    }
    // An accepted socket, whose reads drainAll() hurries.
    void trackAccepted(const std::shared_ptr<AsioConnection>& connection);

    // Network thread: closes everything still open; pending operations then
    // complete as aborted and release what they hold.
    void closeAll() {
        std::vector<std::weak_ptr<Closable>> snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot.swap(open);
            accepted.clear();
        }
        for (const auto& weak : snapshot) {
            if (auto closable = weak.lock()) closable->closeNow();
        }
    }

    // Network thread: every read under way takes what has come, so the main
    // thread hears it before what is posted next (AsioConnection.cpp).
    void drainAll();

    // Gone ones are dropped once they could be half the list: a few steps
    // per connection however many are open. Under mutex.
    template <typename T>
    static void add(std::vector<std::weak_ptr<T>>& list, std::size_t& listSweepAt, const std::shared_ptr<T>& item) {
        if (list.size() >= listSweepAt) {
            std::erase_if(list, [](const auto& weak) { return weak.expired(); });
            listSweepAt = std::max<std::size_t>(64, 2 * list.size());
        }
        list.push_back(item);
    }

    asio::io_context io;
    Executor mainExecutor;
    std::mutex mutex;
    std::vector<std::weak_ptr<Closable>> open;
    std::size_t sweepAt = 64;  // under mutex
    std::vector<std::weak_ptr<AsioConnection>> accepted;  // under mutex
    std::size_t acceptedSweepAt = 64;
};

}  // namespace sembrel
