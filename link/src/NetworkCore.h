#pragma once
// What the network thread and its sockets share: the Asio context and the
// main executor. Kept alive by every socket, so a socket never outlives it.

#include "sembrel/LinkNetwork.h"

#include <asio.hpp>

namespace sembrel {

struct LinkNetwork::Core {
    explicit Core(Executor main) : mainExecutor(std::move(main)) {}
    asio::io_context io;
    Executor mainExecutor;
};

}  // namespace sembrel
