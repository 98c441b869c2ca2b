#pragma once
// The exact addresses the phone has lately proved the pairing key from, the
// latest first: a new connection from one is most likely the phone coming
// back. Strangers cannot add to it. Main thread only.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>

namespace sembrel {

class TrustedAddresses {
public:
    explicit TrustedAddresses(std::size_t limit) : limit_(limit) {}

    void note(const std::string& address) {
        std::erase(latest_, address);
        latest_.push_front(address);
        if (latest_.size() > limit_) latest_.pop_back();
    }
    bool contains(const std::string& address) const {
        return std::find(latest_.begin(), latest_.end(), address) != latest_.end();
    }
    // The key changed: no address has proved the new one yet.
    void clear() { latest_.clear(); }

private:
    std::size_t limit_;
    std::deque<std::string> latest_;
};

}  // namespace sembrel
