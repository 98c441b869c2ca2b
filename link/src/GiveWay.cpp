#include "GiveWay.h"

#include "ClientState.h"
#include "sembrel/LinkConnection.h"
#include "sembrel/LinkNetwork.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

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
    // time for bytes sent just after connecting. After one round a silent
    // one gives way to a newcomer sooner, once half the table (or 256) came
    // after it, so that in a small table a burst of them cannot push out a
    // phone that has spoken; for lack of descriptors, rounds come every
    // 20 ms at least, so none needs to.
    static constexpr std::uint64_t heardWithin = 2;
    const std::uint64_t longHush = std::max(hush, std::min<std::uint64_t>(capacity / 2, 4 * LinkNetwork::acceptedAtOnce));
    auto onTheirWay = [](const ClientState& client) { return client.session->connection()->hasBytesOnTheirWay(); };
    auto inItsTime = [&](const ClientState& client) { return client.silentUntil > table.now; };
    // In a table of 256 places or more, silent ones take turns with those
    // that have spoken. A connection that has spoken, once `answered`
    // arrivals came after it was heard (time for its proof to come back),
    // gives way before one admitted less than `patience` ago that has not
    // spoken yet, for that one may be a phone whose hello comes late (Wi-Fi,
    // a phone waking its radio): so amid a crowd that speaks, however late
    // its own hellos come, a phone has its moment to say hello. Silent ones
    // hold no more than `share` of the places that way: past it the oldest
    // silent goes first, so a silent crowd holds the places no longer than
    // without it, and the rest always turns over among those that spoke.
    const bool large = capacity >= largeTable;
    static constexpr auto patience = helloPatience;
    const std::uint64_t share = capacity - capacity / 4;
    const std::uint64_t answered = capacity / 4;
    const bool spares = large && table.silent.size() <= share;
    auto young = [&](const ClientState& client) { return spares && client.acceptedAt + patience > table.now; };
    auto heardLongAgo = [&](const ClientState& client) { return !large || table.admitted - client.heardAfter >= answered; };
    // The oldest silent one with `least` arrivals after it, admitted at
    // least `rounds` rounds ago, or one round ago with `hushed` arrivals
    // after it; the condition is monotone in its number, and so is being
    // young: every one after a young one is younger, so the search ends
    // there (at 10,000 a second a table holds hundreds of young ones).
    auto oldestSilent = [&](std::uint64_t least, std::uint64_t rounds, std::uint64_t hushed, std::uint64_t burst,
                            bool spareYoung) -> ClientState* {
        for (const auto& [number, client] : table.silent) {
            const std::uint64_t since = table.rounds - client->handOver;
            const std::uint64_t after = arrivalsAfter(number);
            if (after < least || !(since >= rounds || (since >= 1 && after >= hushed) || after >= burst)) return nullptr;
            if (spareYoung && young(*client)) return nullptr;
            if (onTheirWay(*client) || inItsTime(*client)) continue;
            return client;
        }
        return nullptr;
    };
    // To a newcomer, one of a burst in its own round that would leave it the
    // oldest (a round trip of arrivals came after it) gives way first too:
    // of a burst larger than the table, the last are kept.
    if (ClientState* silent = table.forNewcomer ? oldestSilent(hush, heardWithin, longHush, roundTrip, true)
                                                : oldestSilent(hush, heardWithin, UINT64_MAX, UINT64_MAX, true)) {
        return silent;
    }
    // Of those that have spoken and had their round trip, the newest. Counted
    // from admission, not from when each was first heard: the table holds no
    // more than a round trip of arrivals, so a crowd heard late would have
    // none that had had it, and the one waiting longest would go.
    const std::uint64_t settledBelow = table.admitted > roundTrip ? table.admitted - roundTrip : 0;
    // The one waiting longest (the oldest that has spoken) goes only once
    // nobody else is kept only by bytes not handled yet: under load those
    // are many, and once heard one of them may go instead. In a large table
    // one heard just now is not settled yet either (its proof may be on its
    // way): it keeps its place however long ago it was admitted. There it
    // goes last of all: a phone whose user types the code waits longest, and
    // a crowd fills such a table before any of it has had its round trip.
    bool waitingKept = false;
    ClientState* waitingMayGo = nullptr;
    for (auto settled = std::make_reverse_iterator(table.spoken.lower_bound(settledBelow)); settled != table.spoken.rend();
         ++settled) {
        if (onTheirWay(*settled->second) || !heardLongAgo(*settled->second)) continue;
        if (settled->second != table.spoken.begin()->second) return settled->second;
        auto othersOnTheirWay = [&](const auto& held) {
            return std::any_of(held.begin(), held.end(), [&](const auto& entry) {
                return entry.second != settled->second && onTheirWay(*entry.second);
            });
        };
        const bool othersHeldByBytes = othersOnTheirWay(table.spoken) || othersOnTheirWay(table.silent);
        // In a small table the newcomer is turned away instead.
        if (!large) return othersHeldByBytes ? nullptr : settled->second;
        waitingKept = true;
        if (!othersHeldByBytes) waitingMayGo = settled->second;
        break;
    }
    // In a large table, before a silent one in its patience, one heard long
    // enough ago that is still in its round trip: the oldest of them, but
    // the one waiting longest.
    if (spares && !table.spoken.empty()) {
        for (auto it = std::next(table.spoken.begin()); it != table.spoken.end(); ++it) {
            if (!onTheirWay(*it->second) && heardLongAgo(*it->second)) return it->second;
        }
    }
    // All are in their round trip: the oldest, which has had the most time;
    // of the silent ones, only those whose first read was tried (two rounds
    // ago for lack of descriptors, when a round comes every 20 ms).
    ClientState* oldest = oldestSilent(0, table.forNewcomer ? 1 : heardWithin, UINT64_MAX, UINT64_MAX, true);
    for (const auto& [number, client] : table.spoken) {
        if (oldest && oldest->number < number) break;
        if (waitingKept && client == table.spoken.begin()->second) continue;
        if (!onTheirWay(*client)) {
            oldest = client;
            break;
        }
    }
    // None but those taken in with the newcomer, as unheard as it is: the
    // oldest of them, so that a burst larger than the table leaves its last.
    if (!oldest && table.forNewcomer) oldest = oldestSilent(0, 0, 0, UINT64_MAX, false);
    return oldest ? oldest : waitingMayGo;
}

}  // namespace sembrel
