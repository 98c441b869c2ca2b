#pragma once
// Which connection that has not authenticated gives way when room is needed
// (see LinkServerOptions::maxConnections). Never one the server cannot judge
// yet: one whose first bytes may not have been heard, one with bytes read
// and not yet handled (a proof among them, perhaps), or one from a proven
// address still in its time to say hello.

#include "sembrel/LinkNetwork.h"
#include "sembrel/LinkServer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>

namespace sembrel {

struct ClientState;

struct GiveWayTable {
    // The unauthenticated ones but the kept ones, by admission number.
    const std::map<std::uint64_t, ClientState*>& silent;
    const std::map<std::uint64_t, ClientState*>& spoken;
    std::uint64_t admitted = 0;   // connections admitted so far
    // Rounds in which every read under way was tried: batches the listener
    // handed over, and times it asked for room for lack of descriptors.
    std::uint64_t rounds = 0;
    std::size_t capacity = 0;     // places
    // For a newcomer being taken in (not heard yet either): a silent one of
    // its own round may give way to it when none else can. Else (descriptors
    // ran out) no silent one may before it has had the chance to speak.
    bool forNewcomer = true;
    // A silent one whose silentUntil is past this may give way; before, none
    // of its silence counts against it.
    LinkServer::TimePoint now{};
};

// In a table of this many places or more, a silent newcomer has a moment to
// say hello (a phone on Wi-Fi may be late) before those that spoke give way.
constexpr std::size_t largeTable = 4 * LinkNetwork::acceptedAtOnce;
// That moment; in any table, one cut silent within it may have been a phone
// whose hello was still on its way.
constexpr auto helloPatience = std::chrono::milliseconds(250);

// Null when none may give way.
ClientState* firstToGiveWay(const GiveWayTable& table);

}  // namespace sembrel
