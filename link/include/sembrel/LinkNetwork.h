#pragma once
// The link's network thread: one thread runs every socket operation, and
// every result is handed to the main executor. The owner creates it on the
// main thread and destroys it there; destruction stops and joins the thread
// (connections still held afterwards are inert).

#include "sembrel/LinkConnection.h"
#include "sembrel/LinkExecutor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sembrel {

// A listening socket; accepted connections are reported on the main executor.
class LinkListener {
public:
    virtual ~LinkListener() = default;
    virtual std::uint16_t port() const = 0;
    virtual void cancel() = 0;
    // Accepting again after it found no descriptor and nothing made room.
    virtual void resume() = 0;
};

class LinkNetwork {
public:
    // A batch of connections taken together, in the order they came.
    using ConnectionHandler = std::function<void(std::vector<std::shared_ptr<LinkConnection>>)>;

    // Connections a listener takes from the kernel's queue at a time, and
    // hands over together; it takes the next ones once the owner has these
    // and the turns their handling queued on the main executor have run.
    static constexpr std::size_t acceptedAtOnce = 64;

    explicit LinkNetwork(Executor mainExecutor);
    ~LinkNetwork();
    LinkNetwork(const LinkNetwork&) = delete;
    LinkNetwork& operator=(const LinkNetwork&) = delete;

    // An outgoing connection to `host` (a numeric address) and `port`; it
    // connects when started and reports failed for an address it cannot use.
    std::shared_ptr<LinkConnection> connection(const std::string& host, std::uint16_t port);

    // Listens on `address` ("" for every interface) and `port` (0: any free
    // one). Nothing when the socket cannot be opened. `onFailed` runs once if
    // accepting fails later. When accepting finds no descriptor (or memory)
    // for a newcomer, what has come for every read under way is handed over
    // first, then `onNoRoom` runs: true when it has closed connections to
    // make room, and accepting goes on once they are closed; false, and the
    // newcomers wait in the kernel's queue until resume() or, failing that,
    // 20 ms, when accepting is tried again.
    std::unique_ptr<LinkListener> listen(const std::string& address, std::uint16_t port,
                                         ConnectionHandler onConnection, std::function<void()> onFailed,
                                         std::function<bool()> onNoRoom);

    const Executor& executor() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    struct Runner;
    std::unique_ptr<Runner> runner_;
};

}  // namespace sembrel
