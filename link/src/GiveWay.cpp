#include "GiveWay.h"

#include "ClientState.h"
#include "sembrel/LinkConnection.h"
#include "sembrel/LinkNetwork.h"

#include <algorithm>

namespace sembrel {

ClientState* firstToGiveWay(const GiveWayTable& table) {
    const std::uint64_t capacity = table.capacity;
    // Arrivals since the one numbered `number` was admitted.
    auto arrivalsAfter = [&](std::uint64_t number) { return table.admitted - 1 - number; };
    // A connection has had its round trip once this many others were admitted
    // after it: with the table full, all but the two oldest are still in it,
    // so each newcomer gets that many arrivals to prove its key, and the
    // oldest waiting one is never the one that goes.
    const std::uint64_t roundTrip = capacity > 2 ? capacity - 2 : 1;
    // A phone's hello is read within a few batches of its admission; one
    // silent past them (or past an eighth of the table, when that is fewer)
    // most likely never speaks.
    const std::uint64_t hush = std::min<std::uint64_t>(capacity / 8, 4 * LinkNetwork::acceptedAtOnce);
    // Arrivals alone do not say whether its first bytes could have been
    // heard: a busy main thread takes whole batches while they wait. Each
    // round tries every read under way, and what it found is heard before
    // the next round's connections are judged, so a connection admitted
    // before a round has had its first read tried; one round more leaves
    // time for bytes sent just after connecting. Only to a newcomer, as
    // unheard as they are, a silent one gives way sooner, once half the
    // table (or 256) came after it, so that in a small table a burst of them
    // cannot push out a phone that has spoken.
    static constexpr std::uint64_t heardWithin = 2;
    const std::uint64_t longHush = std::max(hush, std::min<std::uint64_t>(capacity / 2, 4 * LinkNetwork::acceptedAtOnce));
    auto onTheirWay = [](const ClientState& client) { return client.session->connection()->hasBytesOnTheirWay(); };
    // Whether a silent one may be judged silent, by `hushed` arrivals after
    // it for a newcomer; monotone in its number.
    auto hadItsChance = [&](const ClientState& client, std::uint64_t hushed) {
        return table.rounds - client.handOver >= heardWithin ||
               (table.forNewcomer && arrivalsAfter(client.number) >= hushed);
    };
    // The oldest of those silent ones with `least` arrivals after it.
    auto oldestSilent = [&](std::uint64_t least, std::uint64_t hushed) -> ClientState* {
        for (const auto& [number, client] : table.silent) {
            if (arrivalsAfter(number) < least || !hadItsChance(*client, hushed)) return nullptr;
            if (!onTheirWay(*client)) return client;
        }
        return nullptr;
    };
    if (ClientState* silent = oldestSilent(hush, longHush)) return silent;
    // Of those that have spoken and had their round trip, the newest.
    const std::uint64_t settledBelow = table.admitted > roundTrip ? table.admitted - roundTrip : 0;
    for (auto settled = std::make_reverse_iterator(table.spoken.lower_bound(settledBelow)); settled != table.spoken.rend();
         ++settled) {
        if (!onTheirWay(*settled->second)) return settled->second;
    }
    // All are in their round trip: the oldest, which has had the most time.
    ClientState* oldest = oldestSilent(0, 0);
    for (const auto& [number, client] : table.spoken) {
        if (oldest && oldest->number < number) break;
        if (!onTheirWay(*client)) {
            oldest = client;
            break;
        }
    }
    return oldest;
}

}  // namespace sembrel
