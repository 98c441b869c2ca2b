#pragma once
// A real phone-link server on 127.0.0.1 and real phones for it, both on Qt's
// event loop: nothing is advertised or browsed, keys live in the given
// keychain or folder.

#include "platform/concurrency/ManualSleeper.h"
#include "sembrel/LinkClient.h"
#include "sembrel/LinkServer.h"
#include "talvero/MainTask.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// `places`: the connections it holds at once (a few, for a test that fills them).
inline std::shared_ptr<sembrel::LinkServer> loopbackLinkServer(std::shared_ptr<sembrel::LinkKeychain> keychain,
                                                               std::shared_ptr<platform::ManualSleeper> clock,
                                                               std::vector<std::string>* log = nullptr,
                                                               std::size_t places = sembrel::LinkServerOptions{}.maxConnections) {
    sembrel::LinkServerOptions options;
    options.maxConnections = places;
    options.executor = talvero::MainContext::qtExecutor();
    options.keychain = std::move(keychain);
    options.clock = std::move(clock);
    options.listenAddress = "127.0.0.1";
    options.hostName = "desk.local";
    options.advertise = nullptr;
    if (log) options.log = [log](const std::string& line) { log->push_back(line); };
    return sembrel::LinkServer::make("mac", std::nullopt, options);
}

inline std::shared_ptr<sembrel::LinkClient> loopbackPhone(const std::filesystem::path& keys) {
    sembrel::LinkClientOptions options;
    options.executor = talvero::MainContext::qtExecutor();
    options.keychain = sembrel::LinkKeychain::file(keys);
    options.browse = nullptr;
    return sembrel::LinkClient::make("Pocket", "phone", options);
}

// Where the phone finds `server` while it listens.
inline sembrel::LinkClient::Peer peerFor(const sembrel::LinkServer& server) {
    return {"local", "desk", "127.0.0.1", server.port().value_or(0)};
}

}  // namespace uitest
