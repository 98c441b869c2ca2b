/*
 * Checks that the manager loads its models on first use, shares one load between callers and tries
 * again after a failure. The manager gets a loader that counts its calls and can be told to fail,
 * and the captured log shows what was reported.
 */
#include "ombrisonic/tts/neutts/NeuTtsManager.h"
#include "ombrisonic/tts/neutts/NeuTtsPrompt.h"

#include "LogCapture.h"
#include "NeuTtsFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ombrisonic {
namespace {

// The loader holds references to both atomics, so they must outlive the manager. The counter goes
// up before the failure, so failed attempts count too.
NeuTtsManager fixtureManager(std::atomic<int>& loads, std::atomic<bool>& fail) {
    return NeuTtsManager([&](const ProgressHandler&, std::stop_token) {
        ++loads;
        if (fail) throw std::runtime_error("load failed");
        return NeuTtsModels::open(neutts_test::repoFixture(), NeuTtsGeometry{2, 1, 2});
    });
}

TEST(NeuTtsManagerTest, TimingLineExample) {
    NeuTtsSynthesizer::Result result;
    result.codeCount = 117;
    result.tokenCount = 118;
    result.prefillSeconds = 0.0851;
    result.decodeSeconds = 2.79;
    result.codecSeconds = 0.0405;
    // 56160 samples at 24000 per second are 2.34 s. The decode time is divided by the 118 tokens,
    // not the 117 codes: 2.79 s / 118 is 23.6 ms.
    EXPECT_EQ(NeuTtsManager::timingLine(56160, result),
              "Synthesized 2.34s (117 codes): prefill 85ms, decode 23.6ms/token, codec 40ms");
}

TEST(NeuTtsManagerTest, LoadsOnceAndAFailedLoadIsRetried) {
    std::atomic<int> loads = 0;
    std::atomic<bool> fail = true;
    auto manager = fixtureManager(loads, fail);
    EXPECT_THROW(manager.initialize(), std::runtime_error);
    EXPECT_FALSE(manager.isLoaded());
    fail = false;
    dltest::LogCapture logs;
    // First use loads; the second initialize neither loads nor logs.
    const auto audio = manager.synthesize("hello", "emily", "neutral", 1.0F, 50, 4);
    EXPECT_EQ(audio.sampleRate, 24000);
    EXPECT_EQ(audio.samples.size(), 60U);
    // One failed load and one successful load make two.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(logs.countStartingWith("NeuTTS-2E models ready"), 1U);
    EXPECT_EQ(logs.countStartingWith("Synthesized 0.00s (60 codes): prefill "), 1U);
    manager.initialize();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(logs.countStartingWith("NeuTTS-2E models ready"), 1U);
    // A synthesis error keeps the set loaded.
    EXPECT_THROW(manager.synthesize("x", "narrator"), NeuTtsPrompt::PromptError);
    EXPECT_TRUE(manager.isLoaded());
}

// Equal seeds must give equal audio even when the calls overlap, so no random state may be shared
// between them. Each thread writes only its own element, and the vector is not resized while they
// run.
TEST(NeuTtsManagerTest, ConcurrentCallersShareOneLoadAndGetTheSameAudio) {
    std::atomic<int> loads = 0;
    std::atomic<bool> fail = false;
    auto manager = fixtureManager(loads, fail);
    std::vector<std::vector<float>> audio(3);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < audio.size(); ++i) {
        threads.emplace_back([&, i] { audio[i] = manager.synthesize("hello", "paul", "happy", 1.0F, 50, 9).samples; });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(audio[0].empty());
    EXPECT_EQ(audio[1], audio[0]);
    EXPECT_EQ(audio[2], audio[0]);
}

}  // namespace
}  // namespace ombrisonic
