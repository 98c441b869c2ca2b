#pragma once
// What the seeded generators over orders of steps share: where their seeds
// come from, and the bounded wait for what another process or thread makes
// true.

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace tvtest {

// The seeds a generator runs: from <prefix>_SEED on (else a random first
// one), as many as <prefix>_ORDERS says (else `count`). Print the seed with
// every failure, so <prefix>_SEED runs that order again.
struct SeededOrders {
    unsigned long first = 0;
    unsigned long count = 0;

    SeededOrders(const std::string& prefix, unsigned long fallbackCount)
        : first(number(prefix + "_SEED", std::random_device{}())), count(number(prefix + "_ORDERS", fallbackCount)) {}

private:
    static unsigned long number(const std::string& name, unsigned long fallback) {
        const char* value = std::getenv(name.c_str());
        return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
    }
};

// Polls `predicate` until it holds or `limit` has passed (a bound for a
// broken run, not a time the test measures); its last answer.
template <typename Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return predicate();
}

}  // namespace tvtest
