// The engine from several threads: getters beside a stream, reset and language
// changes between its chunks, callbacks that read the engine, and engines that
// share one model set. Also run under ThreadSanitizer.

#include "ombrisonic/asr/multilingual/StreamingNemotronMultilingualAsrManager.h"

#include "MultilingualEngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ombrisonic {
namespace {

using namespace multilingualtest;

class MultilingualEngineThreads : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so both tests can name their model folder
    // "set" under their own directory object.
    tvtest::ScratchDir dir_;
};

TEST_F(MultilingualEngineThreads, GettersResetAndLanguageBesideAStream) {
    auto engine = loadEngine(variantCopy(dir_ / "set", {"decoder", "joint", "joint_noencproj_batched"}));
    std::atomic<int> partials{0};
    engine->setPartialCallback([&](const std::string&) {
        // A callback may read the engine: it runs with no lock held.
        (void)engine->getPartialTranscript();
        ++partials;
    });
    const auto samples = tones({kSilence, 9, 10, kSilence, 11, 12, 13, kSilence});
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // The values are thrown away because they depend on timing; the loop only makes reads
        // overlap the writes of the other two threads.
        while (!done) {
            (void)engine->getPartialTranscript();
            (void)engine->getTokenTimings();
            (void)engine->statistics();
            (void)engine->detectedLanguage();
            (void)engine->absoluteFrameBase();
            (void)engine->promptId();
        }
    });
    std::thread meddler([&] {
        for (int i = 0; i < 20; ++i) {
            // Even rounds ask for "en", odd ones clear the choice, so the last round (i = 19)
            // leaves no language set.
            engine->setLanguage(i % 2 == 0 ? std::optional<std::string>("en") : std::nullopt);
            // Resets at i = 0, 5, 10 and 15, twice just after "en" and twice just after a cleared
            // language.
            if (i % 5 == 0) engine->reset();
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 5; ++round) {
        for (std::size_t offset = 0; offset < samples.size(); offset += kChunkSamples) {
            // subspan needs kChunkSamples samples left at each offset, so the stream's length must
            // be a whole multiple of it.
            engine->process(std::span<const float>(samples).subspan(offset, kChunkSamples));
        }
        (void)engine->finish();
    }
    meddler.join();
    // Must precede reader.join(), which would otherwise wait forever; setting it after
    // meddler.join() keeps the getters running through every reset.
    done = true;
    reader.join();
    EXPECT_GT(partials.load(), 0);
    EXPECT_GE(engine->statistics().chunkCount, 20);

    // Undisturbed, the same stream still decodes exactly.
    engine->reset();
    engine->setLanguage(std::nullopt);
    engine->process(samples);
    EXPECT_EQ(engine->finish(), "hello world goodbye!");
}

TEST_F(MultilingualEngineThreads, EnginesOnOneSharedSetDecodeAtOnce) {
    const auto shared = SharedNemotronMultilingualModels::load(
        variantCopy(dir_ / "set", {"decoder_joint", "decoder", "joint", "joint_noencproj_batched"}), std::nullopt, {});
    const auto samples = tones({9, 10, kSilence, 11, 12, 13, kSilence, kSilence});
    std::vector<std::string> texts(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // i is captured by value since the loop goes on changing it; the reference captures
        // outlive the threads, which are joined below.
        threads.emplace_back([&, i] {
            StreamingNemotronMultilingualAsrManager engine(platform::ml::ModelConfiguration{});
            engine.loadFromShared(shared);
            for (int round = 0; round < 3; ++round) {
                engine.process(samples);
                // Each thread writes only its own element of a vector that is never resized, so no
                // lock is needed.
                texts[i] = engine.finish();
                engine.reset();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Each round overwrites the text, so this checks the third, decoded after two resets.
    for (const auto& text : texts) EXPECT_EQ(text, "hello world goodbye!");
}

}  // namespace
}  // namespace ombrisonic
