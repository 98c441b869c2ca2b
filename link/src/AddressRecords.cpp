/*
 * Tracks failures per address group in a hash map. The note methods go through obtain, which
 * creates a missing record and may evict another to make room; the lookups add nothing for an
 * unknown group. clearUnproven and forgetQuiet erase a record once nothing is left in it.
 */
#include "AddressRecords.h"

#include <tuple>

namespace sembrel {

std::size_t AddressRecords::unproven(const std::string& group) const {
    const auto it = records_.find(group);
    return it == records_.end() ? 0 : it->second.unproven;
}

void AddressRecords::noteUnproven(const std::string& group, TimePoint now) {
    Record& record = obtain(group);
    ++record.unproven;
    record.lastUnproven = now;
}

void AddressRecords::clearUnproven(const std::string& group) {
    const auto it = records_.find(group);
    if (it == records_.end()) return;
    it->second.unproven = 0;
    if (it->second.empty()) records_.erase(it);
}

void AddressRecords::noteWrongProof(const std::string& group, TimePoint now, int perGroup,
                                    std::chrono::seconds refusal) {
    Record& record = obtain(group);
    // With perGroup 3, the third wrong proof sets the count back to 0 and starts the refusal, so
    // it takes three more to renew it.
    if (++record.wrongProofs >= perGroup) {
        record.wrongProofs = 0;
        record.refusedUntil = now + refusal;
    }
}

bool AddressRecords::refused(const std::string& group, TimePoint now) const {
    const auto it = records_.find(group);
    return it != records_.end() && it->second.refusedUntil && now < *it->second.refusedUntil;
}

void AddressRecords::forgetQuiet(TimePoint now, std::chrono::seconds memory) {
    for (auto it = records_.begin(); it != records_.end();) {
        Record& record = it->second;
        if (record.unproven > 0 && now - record.lastUnproven >= memory) record.unproven = 0;
        // Agrees with refused, where now equal to refusedUntil no longer counts as refused.
        if (record.refusedUntil && !(now < *record.refusedUntil)) record.refusedUntil.reset();
        it = record.empty() ? records_.erase(it) : std::next(it);
    }
}

AddressRecords::Record& AddressRecords::obtain(const std::string& group) {
    if (const auto it = records_.find(group); it != records_.end()) return it->second;
    if (records_.size() >= limit_) {
        // The lightest goes: no refusal, fewest wrong proofs, fewest failed
        // connections, quiet longest.
        auto weight = [](const Record& record) {
            // Tuples compare left to right and false sorts before true: one wrong proof outweighs
            // 50 unproven connections, and a running refusal outweighs both.
            return std::tuple(record.refusedUntil.has_value(), record.wrongProofs, record.unproven,
                              record.lastUnproven);
        };
        // limit_ is at least 1, so the map has a first record here.
        auto lightest = records_.begin();
        for (auto it = std::next(records_.begin()); it != records_.end(); ++it) {
            if (weight(it->second) < weight(lightest->second)) lightest = it;
        }
        records_.erase(lightest);
    }
    return records_[group];
}

}  // namespace sembrel
