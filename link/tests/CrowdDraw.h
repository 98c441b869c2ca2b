#pragma once
// A crowd drawn from a seed, for the randomized crowd test and link_bench:
// where its connections come from (the phone's own address, its network,
// a few other addresses in turn, a fresh one each), how fast and how many
// at once, what each does and how long it stays; and what the pairing user
// meets: a silent burst that overflows the places behind connections that
// stalled before the phone, or the code running out while the user types. IPv4 crowds come from
// 127.x.y.z, IPv6 ones from fd00::/16 (a network the test makes routes all
// of it to its loopback).

#include "Crowd.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace linktest {

inline std::uint64_t mixed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

// Where the phone and its neighbours are.
struct Neighbourhood {
    bool ipv6 = false;

    // The phone's address, the one it pairs from.
    std::string phone() const { return ipv6 ? "fd00:1:0:1::10" : "127.0.0.10"; }
    // Another host of the phone's network (IPv6: its /64, where every device
    // of a home network is; IPv4: its /24), the n-th.
    std::string neighbour(std::uint64_t n) const {
        if (!ipv6) return "127.0.0." + std::to_string(20 + n % 200);
        return "fd00:1:0:1:" + hex(1 + (n >> 32) % 0xFFFF) + ":" + hex(n >> 16 & 0xFFFF) + ":" + hex(n & 0xFFFF) + ":" +
               hex(0x100 + n % 0xFE00);
    }
    // A new address of the phone itself (a privacy address, a new lease),
    // never used before in this run.
    std::string phoneAnew(std::uint64_t n) const {
        return ipv6 ? "fd00:1:0:1:ffff::" + hex(1 + n % 0xFFFE) : "127.0.1." + std::to_string(1 + n % 250);
    }
    // The n-th of a set of addresses elsewhere.
    std::string elsewhere(std::uint64_t n) const {
        if (!ipv6) return "127.2." + std::to_string(n / 250 % 250 + 1) + "." + std::to_string(n % 250 + 1);
        return "fd00:2:" + hex(n / 0xFFFF % 0xFFFF) + ":" + hex(n % 0xFFFF) + "::7";
    }
    // A fresh address for the n-th connection (IPv6: in a fresh /64 too).
    std::string fresh(std::uint64_t n) const {
        if (!ipv6) {
            return "127." + std::to_string(100 + n / (250 * 250) % 150) + "." + std::to_string(n / 250 % 250 + 1) + "." +
                   std::to_string(n % 250 + 1);
        }
        return "fd00:3:" + hex(n >> 16 & 0xFFFF) + ":" + hex(n & 0xFFFF) + "::" + hex(1 + mixed(n) % 0xFFFE);
    }

    static std::string hex(std::uint64_t value) {
        std::ostringstream out;
        out << std::hex << value;
        return out.str();
    }
};

enum class Source { phoneAddress, phoneNetwork, aFewInTurn, freshEach };

inline const char* nameOf(Source source) {
    switch (source) {
        case Source::phoneAddress: return "the phone's address";
        case Source::phoneNetwork: return "the phone's network";
        case Source::aFewInTurn: return "addresses in turn";
        case Source::freshEach: return "a fresh address each";
    }
    return "?";
}

struct CrowdDraw {
    std::uint64_t seed = 0;
    Neighbourhood where;
    std::vector<std::pair<Source, double>> sources;   // with weights
    std::vector<std::pair<Conduct, double>> conducts;   // with weights
    std::size_t inTurn = 1;  // how many addresses a set in turn has
    double perSecond = 1000;
    std::size_t open = 64;
    std::chrono::microseconds hold{0};
    // Connections that say hello and stall before a phone waits for its
    // code, then a silent burst of more than the server's places (which are
    // then this crowd's open and a little more); none: no burst.
    std::optional<std::size_t> burstBehind;
    // Fewer places than this crowd holds open, this share of them: the
    // server pushes connections out while the phones try.
    std::optional<double> placesShare;
    bool codeRunsOut = false;  // while the user types the code
    // This computer starts again between the pairing and the crowd, so
    // what it knows of the phone is what it kept with the pairing.
    bool restartsFirst = false;
    // The server's threads are held to one core, the crowd and the phones
    // run on the others, and the crowd offers 10,000 connections a second,
    // more than that core takes.
    bool oneCore = false;
    // A fast crowd fills more than the places, most of it saying hello 5 to
    // 30 ms after connecting (of the server's clock, which moves with
    // arrivals), an eighth to a quarter silent; the phone's tries come from
    // new addresses, saying hello 5 to 100 ms after connecting (a phone on
    // Wi-Fi).
    bool lateHello = false;

    void helloLateAmidAFullTable(std::mt19937_64& random) {
        auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
        lateHello = true;
        oneCore = false;
        burstBehind.reset();
        conducts = {{Conduct::lateHello, 1}, {Conduct::silent, uniform(0.15, 0.3)}};
        for (const Conduct conduct : {Conduct::helloAndStall, Conduct::wrongProof, Conduct::helloFlood, Conduct::proofFlood}) {
            if (random() % 2 == 0) conducts.emplace_back(conduct, uniform(0.02, 0.1));
        }
        open = static_cast<std::size_t>(uniform(800, 1024));
        placesShare = uniform(0.7, 0.9);
        hold = std::chrono::microseconds(0);
        perSecond = uniform(5000, 10'000);
    }

    // Draws every dimension; IPv6 only when `ipv6` may be used.
    static CrowdDraw from(std::uint64_t seed, bool ipv6) {
        std::mt19937_64 random(seed);
        auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
        auto logUniform = [&](double low, double high) { return std::exp(uniform(std::log(low), std::log(high))); };
        CrowdDraw draw;
        draw.seed = seed;
        draw.where.ipv6 = ipv6 && random() % 2 == 0;
        for (const Source source : {Source::phoneAddress, Source::phoneNetwork, Source::aFewInTurn, Source::freshEach}) {
            if (random() % 2 == 0) draw.sources.emplace_back(source, uniform(0.1, 1));
        }
        if (draw.sources.empty()) draw.sources.emplace_back(Source::freshEach, 1);
        for (const Conduct conduct : {Conduct::silent, Conduct::helloAndStall, Conduct::wrongProof, Conduct::wrongCode,
                                    Conduct::oneByteAtATime, Conduct::helloAndLeave, Conduct::helloFlood,
                                    Conduct::proofFlood}) {
            if (random() % 3 == 0) draw.conducts.emplace_back(conduct, uniform(0.1, 1));
        }
        if (draw.conducts.empty()) draw.conducts.emplace_back(random() % 2 == 0 ? Conduct::silent : Conduct::helloAndStall, 1);
        draw.inTurn = static_cast<std::size_t>(logUniform(1, 1200));
        draw.perSecond = logUniform(100, 10'000);
        draw.open = static_cast<std::size_t>(logUniform(4, 1024));
        if (random() % 2 == 0) draw.hold = std::chrono::microseconds(static_cast<std::int64_t>(logUniform(100, 2e6)));
        if (random() % 3 == 0) draw.burstBehind = static_cast<std::size_t>(random() % 6);
        if (!draw.burstBehind && random() % 3 == 0) {
            draw.placesShare = uniform(0.3, 0.9);
            draw.open = std::max(draw.open, static_cast<std::size_t>(logUniform(400, 1024)));
        }
        draw.codeRunsOut = random() % 4 == 0;
        // Drawn apart, so the seeds drawn before it keep their crowds.
        draw.restartsFirst = mixed(seed ^ 0x5EED) % 3 == 0;
        if (mixed(seed ^ 0xC0DE) % 4 == 0) {
            draw.oneCore = true;
            draw.perSecond = 10'000;
        }
        if (mixed(seed ^ 0x1A7E) % 4 == 0) {
            std::mt19937_64 apart(mixed(seed ^ 0x1A7E));
            draw.helloLateAmidAFullTable(apart);
        }
        return draw;
    }

    // The server's places for this crowd, once its open is known: room for
    // it all and the phones, but for a burst (more than the places) or fewer
    // places than it holds open. Never fewer than 256, so that a phone's
    // round trip is that many arrivals.
    std::size_t places() const {
        if (burstBehind) return open + 32;
        if (placesShare) return std::max<std::size_t>(256, static_cast<std::size_t>(*placesShare * static_cast<double>(open)));
        return 4096;
    }
    bool overflows() const { return placesShare && places() < open; }

    bool sends(Conduct conduct) const {
        for (const auto& [kind, weight] : conducts) {
            if (kind == conduct) return true;
        }
        return false;
    }

    template <typename T>
    static T pick(const std::vector<std::pair<T, double>>& weighted, std::uint64_t draw) {
        double total = 0;
        for (const auto& [value, weight] : weighted) total += weight;
        double at = static_cast<double>(draw % 1'000'000) / 1'000'000.0 * total;
        for (const auto& [value, weight] : weighted) {
            if (at < weight) return value;
            at -= weight;
        }
        return weighted.back().first;
    }

    std::string address(std::size_t n) const {
        const std::uint64_t draw = mixed(seed * 0x100000001B3ULL + n);
        switch (pick(sources, draw)) {
            case Source::phoneAddress: return where.phone();
            case Source::phoneNetwork: return where.neighbour(mixed(draw));
            case Source::aFewInTurn: return where.elsewhere(n % inTurn);
            case Source::freshEach: return where.fresh(n);
        }
        return where.fresh(n);
    }

    Conduct conduct(std::size_t n) const { return pick(conducts, mixed(seed * 31 + n * 0x9E37ULL + 7)); }

    // `ahead`: see Crowd::Plan.
    Crowd::Plan plan(std::uint16_t port, std::size_t ahead, std::function<void()> onGreeted) const {
        Crowd::Plan plan;
        plan.port = port;
        plan.address = [draw = *this](std::size_t n) { return draw.address(n); };
        plan.conduct = [draw = *this](std::size_t n) { return draw.conduct(n); };
        plan.perSecond = perSecond;
        plan.open = open;
        plan.hold = hold;
        plan.ahead = ahead;
        plan.onGreeted = std::move(onGreeted);
        // 5 to 30 ms of arrivals at its rate.
        plan.lateBy = [seed = seed, perSecond = perSecond](std::size_t n) {
            const double ms = 5 + static_cast<double>(mixed(seed * 0x2545F491ULL + n) % 25'000) / 1000;
            return static_cast<std::size_t>(ms * perSecond / 1000);
        };
        return plan;
    }

    std::string describe() const {
        auto shares = [](const auto& weighted, auto name, std::ostringstream& out) {
            double total = 0;
            for (const auto& [value, weight] : weighted) total += weight;
            for (const auto& [value, weight] : weighted) out << " " << name(value) << " " << static_cast<int>(100 * weight / total) << "%";
        };
        std::ostringstream out;
        out << "seed " << seed << ": " << (where.ipv6 ? "IPv6" : "IPv4") << ", from";
        shares(sources, [this](Source source) {
            return source == Source::aFewInTurn ? std::to_string(inTurn) + " " + nameOf(source) : std::string(nameOf(source));
        }, out);
        out << "; " << static_cast<int>(perSecond) << "/s, " << open << " open, held ";
        if (hold.count() > 0) {
            out << hold.count() << " us;";
        } else {
            out << "until closed;";
        }
        shares(conducts, [](Conduct conduct) { return std::string(nameOf(conduct)); }, out);
        if (burstBehind) out << "; a silent burst behind " << *burstBehind << " stalled";
        if (overflows()) out << "; " << places() << " places";
        if (codeRunsOut) out << "; the code runs out while the user types";
        if (restartsFirst) out << "; this computer restarts before the crowd";
        if (oneCore) out << "; the server on one core";
        if (lateHello) out << "; phones from new addresses say hello late";
        return out.str();
    }
};

}  // namespace linktest
