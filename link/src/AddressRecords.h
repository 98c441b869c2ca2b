#pragma once
// What the server remembers of the address groups (AddressGroup.h) that
// connect to it: wrong pairing proofs and the refusal they earn, and
// connections lately closed or turned away without authenticating. Bounded:
// past its limit a new group takes the place of the lightest record, so a
// crowd of fresh addresses neither grows the table nor wipes out the records
// of addresses that keep failing. Main thread only.

#include "platform/concurrency/Sleeper.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace sembrel {

class AddressRecords {
public:
    using TimePoint = platform::Sleeper::Clock::time_point;

    // At least one group is remembered.
    explicit AddressRecords(std::size_t limit) : limit_(limit > 0 ? limit : 1) {}

    // Connections of the group closed or turned away without authenticating,
    // since it was last quiet (see forgetQuiet) or proved the key.
    std::size_t unproven(const std::string& group) const;
    void noteUnproven(const std::string& group, TimePoint now);
    void clearUnproven(const std::string& group);

    // Counts a wrong pairing proof; the `perGroup`-th refuses the group until
    // now + `refusal` and starts the count again.
    void noteWrongProof(const std::string& group, TimePoint now, int perGroup, std::chrono::seconds refusal);
    bool refused(const std::string& group, TimePoint now) const;

    // A clean slate for the group (its phone has paired).
    void forget(const std::string& group) { records_.erase(group); }
    // Drops unproven counts quiet for `memory`, refusals that have ended and
    // records left empty.
    void forgetQuiet(TimePoint now, std::chrono::seconds memory);

    std::size_t size() const { return records_.size(); }

private:
    struct Record {
        int wrongProofs = 0;
        std::optional<TimePoint> refusedUntil;
        std::size_t unproven = 0;
        TimePoint lastUnproven{};
        bool empty() const { return wrongProofs == 0 && !refusedUntil && unproven == 0; }
    };

    Record& obtain(const std::string& group);

    std::size_t limit_;
    std::unordered_map<std::string, Record> records_;
};

}  // namespace sembrel
