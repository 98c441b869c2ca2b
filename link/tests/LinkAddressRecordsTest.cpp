// What the server counts connections by, and what it keeps of the address
// groups past its limit.
#include "AddressGroup.h"
#include "AddressRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using sembrel::AddressRecords;
using sembrel::addressGroup;

TEST(AddressGroup, IPv4ByAddressIPv6ByItsNetwork) {
    struct Row {
        const char* address;
        const char* group;
    };
    for (const Row& row : {
             Row{"192.0.2.7", "192.0.2.7"},
             Row{"127.0.5.250", "127.0.5.250"},
             Row{"::ffff:192.0.2.7", "192.0.2.7"},  // a dual-stack listener's IPv4 peer
             Row{"::ffff:127.0.0.1", "127.0.0.1"},
             Row{"2001:db8:1:2:a:b:c:d", "2001:db8:1:2::/64"},
             Row{"2001:db8:1:2::1", "2001:db8:1:2::/64"},
             Row{"2001:db8:1:3::1", "2001:db8:1:3::/64"},
             Row{"::1", "::/64"},
             Row{"fe80::1c2:3ff:fe44:5566%eth0", "fe80::/64%eth0"},
             Row{"fe80::9%wlan0", "fe80::/64%wlan0"},  // another link, another network
             Row{"", ""},
             Row{"not an address", "not an address"},
         }) {
        EXPECT_EQ(addressGroup(row.address), row.group) << row.address;
    }
}

TEST(AddressRecords, PastItsLimitFreshAddressesTakeTheLightestPlaces) {
    const auto start = std::chrono::steady_clock::time_point{};
    for (const std::size_t limit : {4u, 1024u}) {
        SCOPED_TRACE(limit);
        AddressRecords records(limit);
        // Every place taken by addresses that keep failing...
        for (std::size_t i = 0; i < limit; ++i) {
            for (int k = 0; k < 5; ++k) records.noteUnproven("failing " + std::to_string(i), start);
        }
        // ...then more fresh addresses than it remembers, each failing once.
        for (std::size_t i = 0; i < limit + 100; ++i) records.noteUnproven("fresh " + std::to_string(i), start + 1s);
        EXPECT_EQ(records.size(), limit);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < limit; ++i) kept += records.unproven("failing " + std::to_string(i)) == 5 ? 1 : 0;
        // All but one: the fresh ones replace each other in the one place
        // they took.
        EXPECT_EQ(kept, limit - 1);
    }
}

TEST(AddressRecords, ARefusalOutweighsFailedConnections) {
    const auto start = std::chrono::steady_clock::time_point{};
    AddressRecords records(2);
    records.noteWrongProof("guesser", start, 3, 600s);
    records.noteWrongProof("guesser", start, 3, 600s);
    records.noteWrongProof("guesser", start, 3, 600s);
    for (int k = 0; k < 50; ++k) records.noteUnproven("crowd", start);
    records.noteUnproven("fresh", start);
    EXPECT_TRUE(records.refused("guesser", start + 1s));
    EXPECT_EQ(records.unproven("crowd"), 0u);  // the lighter of the two went
    EXPECT_FALSE(records.refused("guesser", start + 600s));
}

TEST(AddressRecords, QuietGroupsAreForgottenAndAProvedKeyClearsFailures) {
    const auto start = std::chrono::steady_clock::time_point{};
    AddressRecords records(16);
    records.noteUnproven("a", start);
    records.noteUnproven("b", start + 30s);
    records.noteUnproven("c", start);
    records.clearUnproven("c");
    records.forgetQuiet(start + 60s, 60s);
    EXPECT_EQ(records.unproven("a"), 0u);
    EXPECT_EQ(records.unproven("b"), 1u);
    EXPECT_EQ(records.size(), 1u);
}

}  // namespace
