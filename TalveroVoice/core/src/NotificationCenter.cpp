/*
 * Lets code within the process signal by name: each name has its own signal, created when its
 * first observer registers, and posting runs the handlers connected to it.
 */
#include "talvero/NotificationCenter.h"

namespace talvero {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

platform::Subscription NotificationCenter::observe(std::string_view name, std::function<void()> handler) {
    auto found = signals_.find(name);
    if (found == signals_.end()) {
        found = signals_.emplace(std::string(name), std::make_unique<platform::Signal<>>()).first;
    }
    return found->second->connect(std::move(handler));
}

void NotificationCenter::post(std::string_view name) {
    const auto found = signals_.find(name);
    // Posting a name nobody has observed does nothing and creates no entry.
    if (found != signals_.end()) found->second->emit();
}

std::size_t NotificationCenter::observerCount(std::string_view name) const {
    const auto found = signals_.find(name);
    return found == signals_.end() ? 0 : found->second->connectionCount();
}

}  // namespace talvero
