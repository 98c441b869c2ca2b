/*
 * Checks how environment text becomes engine settings, how long those settings are kept, and how
 * the energy gate uses a threshold and a hangover to drop quiet chunks. Bad text falls back to a
 * default or to off instead of raising an error. The settings are cached for the whole process, so
 * a test that changes the environment must reset them first.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualSettings.h"

#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ombrisonic {
namespace {

using Value = std::optional<std::string>;
using S = NemotronMultilingualSettings;

TEST(NemotronMultilingualSettings, Parsing) {
    EXPECT_EQ(S::parseRescueRmsThreshold(std::nullopt), 0.0025f);
    EXPECT_EQ(S::parseRescueRmsThreshold(Value("abc")), 0.0025f);
    EXPECT_EQ(S::parseRescueRmsThreshold(Value("0.5")), 0.5f);
    // A negative number is kept as parsed, and rescueActive() is what treats zero and below as
    // off.
    EXPECT_EQ(S::parseRescueRmsThreshold(Value("-1")), -1.0f);
    EXPECT_FALSE((S{.rescueRmsThreshold = 0}).rescueActive());
    EXPECT_FALSE((S{.rescueRmsThreshold = -1}).rescueActive());

    // The text answers a "disable" question, so a negative word, in either case, keeps the rescue
    // on, while an empty value turns it off.
    for (const char* on : {"0", "false", "NO"}) EXPECT_TRUE(S::parseBlankRescueEnabled(Value(on))) << on;
    for (const char* off : {"", "1", "yes"}) EXPECT_FALSE(S::parseBlankRescueEnabled(Value(off))) << off;
    EXPECT_TRUE(S::parseBlankRescueEnabled(std::nullopt));

    // Zero, one and above, and text that is no number all give 0, which switches the gate off.
    for (const char* off : {"0", "1", "1.5", "x"}) EXPECT_EQ(S::parseVadRmsThreshold(Value(off)), 0.0f) << off;
    EXPECT_EQ(S::parseVadRmsThreshold(Value("0.01")), 0.01f);

    // The last value does not fit a 32-bit integer and falls back like the others.
    for (const char* fallback : {"0", "-3", "x", "99999999999"}) {
        EXPECT_EQ(S::parseVadHangoverChunks(Value(fallback)), 2) << fallback;
    }
    EXPECT_EQ(S::parseVadHangoverChunks(Value("+5")), 5);
}

TEST(NemotronMultilingualSettings, ReadOnceUntilReset) {
    S::resetForTesting();
    {
        ScopedEnvironment environment{{"OMBRISONIC_VAD_HANGOVER_CHUNKS", "4"}};
        EXPECT_EQ(S::current().vadHangoverChunks, 4);
    }
    // The variable is gone here, but the cached 4 stays until the reset.
    EXPECT_EQ(S::current().vadHangoverChunks, 4);
    S::resetForTesting();
    EXPECT_EQ(S::current().vadHangoverChunks, 2);
}

// The quiet chunk that brings the run up to the hangover is the first one skipped: with 2, the
// second quiet chunk goes. A loud chunk restarts the run, and an empty chunk counts as quiet.
TEST(NemotronEnergyGate, SkipsAfterTheHangover) {
    const std::vector<float> quiet(1280, 0.001f);
    const std::vector<float> loud(1280, 0.1f);
    struct Case {
        const char* name;
        float threshold;
        int hangover;
        std::vector<const std::vector<float>*> chunks;
        std::vector<bool> skipped;
    };
    const std::vector<float> empty;
    const Case cases[] = {
        {"off", 0, 1, {&quiet, &quiet}, {false, false}},
        {"hangover 2", 0.01f, 2, {&quiet, &quiet, &quiet, &loud, &quiet}, {false, true, true, false, false}},
        {"hangover 1 skips the first", 0.01f, 1, {&quiet, &loud, &empty}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NemotronEnergyGate gate{.threshold = c.threshold, .hangover = c.hangover};
        std::vector<bool> skipped;
        for (const auto* chunk : c.chunks) skipped.push_back(gate.shouldSkip(*chunk));
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_EQ(gate.skipCount, static_cast<int>(std::count(skipped.begin(), skipped.end(), true)));
    }
}

}  // namespace
}  // namespace ombrisonic
