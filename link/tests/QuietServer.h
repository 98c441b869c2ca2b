#pragma once
// A started server for the tests and link_bench that need nothing from it
// but its port: on the given main thread, its key in a file under `keys`,
// nothing advertised, nothing logged.

#include "MainThread.h"
#include "sembrel/LinkServer.h"

#include "platform/concurrency/Sleeper.h"

#include <filesystem>
#include <memory>
#include <string>

namespace linktest {

inline std::shared_ptr<sembrel::LinkServer> quietServer(tvtest::MainThread& main, const std::filesystem::path& keys,
                                                        std::string listenAddress,
                                                        std::shared_ptr<platform::Sleeper> clock = platform::Sleeper::real(),
                                                        std::size_t places = 4096) {
    return main.call([&] {
        sembrel::LinkServerOptions options;
        options.executor = main.executor();
        options.keychain = sembrel::LinkKeychain::file(keys);
        options.clock = std::move(clock);
        options.listenAddress = std::move(listenAddress);
        options.hostName = "desk";
        options.advertise = nullptr;
        options.log = [](const std::string&) {};
        options.maxConnections = places;
        auto made = sembrel::LinkServer::make("mac", std::nullopt, options);
        made->start();
        return made;
    });
}

}  // namespace linktest
