/*
 * Runs the two Chatterbox managers end to end on small fixture models and checks when they load,
 * when they reuse a load and what they log. The fixture points the cache and the registry address
 * at test-owned places, and each manager test writes a model folder there, so a manager finds its
 * files on disk and needs no download. The calls then go through synthesize or initialize, and the
 * tests count captured log lines to prove how many loads took place. LogCapture therefore has to
 * exist before the first call that is counted. The timing line that ends each synthesis is checked
 * separately as a pure function.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxManager.h"
#include "ombrisonic/tts/chatterbox/ChatterboxNanoManager.h"

#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/foundation/Environment.h"

#include "ChatterboxFixtureSets.h"
#include "ChatterboxTimingLine.h"
#include "HubFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace chatterbox_manager_tests {

namespace C = ombrisonic::ChatterboxConstants;
namespace CN = ombrisonic::ChatterboxNanoConstants;
using ombrisonic::ChatterboxManager;
using ombrisonic::ChatterboxNanoManager;
using ombrisonic::ChatterboxNanoOutputCapacity;

TEST(ChatterboxTimingLineTest, Format) {
    // 57600 samples at 24000 per second are 2.40s. Whole milliseconds are cut, not rounded:
    // 0.0859s prints as 85ms. The decode time is divided by the fifth argument, not by the printed
    // token count: 0.852s / 40 = 21.3ms.
    EXPECT_EQ(ombrisonic::chatterboxTimingLine(57600, 60, 0.0859, 0.852, 40, 0.3109, 0.0429),
              "Synthesized 2.40s (60 tokens): prefill 85ms, decode 21.3ms/token, flow 310ms, vocoder 42ms");
    EXPECT_EQ(ombrisonic::chatterboxTimingLine(57600, 63, 0.0, 0.168, 40, 0.0, 0.0),
              "Synthesized 2.40s (63 tokens): prefill 0ms, decode 4.2ms/token, flow 0ms, vocoder 0ms");
    // A sampled count of 0 must print the same as 1, so the divisor is at least one and an empty
    // pass cannot divide by zero.
    for (const std::int64_t sampled : {0, 1}) {
        EXPECT_EQ(ombrisonic::chatterboxTimingLine(0, 0, 0.0, 0.0123, sampled, 0.0, 0.0),
                  "Synthesized 0.00s (0 tokens): prefill 0ms, decode 12.3ms/token, flow 0ms, vocoder 0ms");
    }
}

// The synthesis cache points into the scratch folder.
class ChatterboxManagerTest : public dltest::HubTest {
protected:
    std::filesystem::path cacheModels() const { return scratch / "cache" / "ombrisonic" / "Models"; }

    // Built from hub and scratch, which are inherited and so already exist when this member is
    // initialised.
    ombrisonic::ScopedEnvironment cacheEnvironment{
        {{"REGISTRY_URL", hub.baseURL()}, {"XDG_CACHE_HOME", (scratch / "cache").string()}}};
};

TEST_F(ChatterboxManagerTest, FirstPassLoadsOnceThenSpeaks) {
    chatterbox_fixture_sets::writeMultilingualFolder(cacheModels());
    ChatterboxManager manager(chatterbox_fixture_sets::fixtureGeometry());
    dltest::LogCapture logs;
    const auto audio =
        manager.synthesize("ab", "en", C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP, C::topP, 1);
    EXPECT_EQ(audio.sampleRate, 24000);
    EXPECT_FALSE(audio.samples.empty());
    // The models are already loaded by the first synthesize, so this call and the next one must
    // not add to the load counts below.
    manager.initialize();
    manager.synthesize("ab", "en", C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP, C::topP, 1);
    EXPECT_EQ(logs.countStartingWith("Chatterbox assets found in cache at "), 1U);
    EXPECT_EQ(logs.countStartingWith("Chatterbox Multilingual models ready"), 1U);
    EXPECT_EQ(logs.countStartingWith("Synthesized "), 2U);
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(ChatterboxManagerTest, FailedLoadIsTriedAgain) {
    // With an empty cache and no downloads allowed, the first load has to fail.
    ombrisonic::DownloadUtils::setOfflineMode(true);
    ChatterboxManager manager(chatterbox_fixture_sets::fixtureGeometry());
    EXPECT_ANY_THROW(manager.initialize());
    EXPECT_FALSE(manager.isLoaded());
    // Offline mode is still on, so the second attempt can succeed only from these files. It also
    // shows that the manager does not remember the earlier failure.
    chatterbox_fixture_sets::writeMultilingualFolder(cacheModels());
    EXPECT_FALSE(
        manager.synthesize("ab", "en", C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP, C::topP, 1)
            .samples.empty());
    EXPECT_TRUE(manager.isLoaded());
}

// A second caller during the first load waits for it instead of loading again.
TEST_F(ChatterboxManagerTest, ConcurrentFirstCallsShareOneLoad) {
    chatterbox_fixture_sets::writeNanoFolder(cacheModels());
    ChatterboxNanoManager manager(ChatterboxNanoOutputCapacity::standard, chatterbox_fixture_sets::fixtureGeometry());
    dltest::LogCapture logs;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<std::vector<float>> samples(3);
    {
        // The jthreads join when this block ends, which makes it valid to read samples and the log
        // counts after it.
        std::vector<std::jthread> callers;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The index is captured by value because the loop changes i while the threads run.
            callers.emplace_back([&, i] {
                samples[i] = manager.synthesize("[x][x]", CN::temperature, CN::topK, CN::topP, CN::repetitionPenalty, 5)
                                 .samples;
            });
        }
    }
    EXPECT_EQ(logs.countStartingWith("Chatterbox Nano models ready (standard capacity)"), 1U);
    EXPECT_EQ(logs.countStartingWith("Synthesized "), 3U);
    EXPECT_FALSE(samples[0].empty());
    // All callers pass seed 5, so sharing one set of models must not let one pass disturb the
    // draws of another.
    EXPECT_EQ(samples[1], samples[0]);
    EXPECT_EQ(samples[2], samples[0]);
}

TEST_F(ChatterboxManagerTest, NanoManagerLoadsItsCapacity) {
    chatterbox_fixture_sets::writeNanoFolder(cacheModels());
    ChatterboxNanoManager manager(ChatterboxNanoOutputCapacity::extended, chatterbox_fixture_sets::fixtureGeometry());
    dltest::LogCapture logs;
    const auto audio = manager.synthesize("[x]", CN::temperature, CN::topK, CN::topP, CN::repetitionPenalty, 5);
    manager.initialize();
    EXPECT_EQ(audio.sampleRate, 24000);
    EXPECT_EQ(logs.countStartingWith("Chatterbox Nano models ready (extended capacity)"), 1U);
    const auto line = logs.find("Synthesized ");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->category, "ChatterboxNanoManager");
}

}  // namespace chatterbox_manager_tests
