/*
 * Holds the seeded generator to recorded reference streams, then checks properties that need no
 * reference: equal seeds agree, different seeds part, and draws stay within their bounds.
 */
#include "ombrisonic/tts/pockettts/SeededRNG.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace ombrisonic {
namespace {

nlohmann::json noiseReference() {
    std::ifstream in(tvtest::fixturePath("tts/pockettts/noise.json"));
    return nlohmann::json::parse(in);
}

TEST(SeededRNGTest, MatchesTheReferenceStreams) {
    const auto reference = noiseReference();
    for (const std::uint64_t seed : {0ULL, 42ULL}) {
        // The reference is keyed by the seed in decimal, with 64-bit values stored as strings and
        // parsed by stoull.
        const auto& expected = reference.at(std::to_string(seed));
        SeededRNG rng(seed);
        std::set<std::uint64_t> distinct;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rng.state()[i], std::stoull(expected["state"][i].get<std::string>())) << seed;
            distinct.insert(rng.state()[i]);
        }
        EXPECT_EQ(distinct.size(), 4u);
        // Continues with the generator whose state was just read, so reading the state must not
        // advance it.
        for (const auto& output : expected["next"]) EXPECT_EQ(rng.next(), std::stoull(output.get<std::string>()));

        // Each recorded sequence starts from the seed, so it needs a fresh generator.
        SeededRNG draws(seed);
        for (const auto& value : expected["below"]) EXPECT_EQ(draws.randomBelow(16777217u), value.get<std::uint32_t>());

        SeededRNG noise(seed);
        for (const auto& value : expected["noise"]) {
            const auto want = value.get<float>();
            // The tolerance is absolute up to a magnitude of 1 and relative above it.
            EXPECT_NEAR(noise.gaussian(0.7f), want, 2e-6f * std::max(1.0f, std::abs(want))) << seed;
        }
    }
}

TEST(SeededRNGTest, EqualSeedsGiveEqualStreamsAndDrawsStayBelowTheBound) {
    SeededRNG a(7);
    SeededRNG b(7);
    SeededRNG c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const auto x = a.next();
        EXPECT_EQ(x, b.next());
        // Collected over 100 draws, because a single equal pair would prove nothing.
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
    // A bound of 1 allows only 0.
    for (const std::uint32_t bound : {1u, 2u, 3u, 16777217u, 0x80000001u, 0xFFFFFFFFu}) {
        for (int i = 0; i < 200; ++i) EXPECT_LT(a.randomBelow(bound), bound);
    }
    for (int i = 0; i < 1000; ++i) {
        const float u = a.unitFloat();
        EXPECT_GE(u, 0.0f);
        // The upper end, 1, is allowed.
        EXPECT_LE(u, 1.0f);
        EXPECT_TRUE(std::isfinite(a.gaussian(1.0f)));
    }
}

}  // namespace
}  // namespace ombrisonic
