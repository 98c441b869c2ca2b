/*
 * Tests a session that keeps at most one stream and one engine per audio source. Streams share a
 * single model set, loaded when the first stream is created, while engines load their own models
 * and leave that set alone. The fixture's loader counts its runs, so a test can tell reuse from a
 * reload, and the engine test injects a factory that returns a recording double. Log captures show
 * which branch the session took, which makes the message texts part of the tested behaviour.
 */
#include "ombrisonic/asr/variants/SlidingWindowAsrSession.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace sliding_window_session_tests {

using ombrisonic::AsrModels;
using ombrisonic::AudioSource;
using ombrisonic::SlidingWindowAsrConfig;
using ombrisonic::SlidingWindowAsrSession;

bool hasLoadedShared(const SlidingWindowAsrSession& session) { return session.hasLoadedModels(); }

class SlidingWindowSessionTest : public ::testing::Test {
protected:
    // The returned lambda captures the fixture by pointer, so a session must not call it once the
    // fixture is gone. Sessions here are locals of the test bodies, which end first.
    SlidingWindowAsrSession::ModelLoader fixtureLoader() {
        return [this] {
            // Counted before the load, so an attempt that throws would count too.
            loads += 1;
            return AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"),
                                        ombrisonic::AsrModelVersion::v3);
        };
    }
    // GoogleTest builds a new fixture object per test, so the count starts at 0 in each one.
    std::atomic<int> loads{0};
};

TEST_F(SlidingWindowSessionTest, OneStreamPerSourceOverOneModelSet) {
    // The capture must exist before the session, or the constructor's message would be missed.
    dltest::LogCapture logs;
    SlidingWindowAsrSession session(fixtureLoader());
    EXPECT_TRUE(logs.contains("Created new SlidingWindowAsrSession"));
    const auto microphone = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    EXPECT_TRUE(logs.contains("Loading ASR models for session..."));
    EXPECT_TRUE(logs.contains("ASR models loaded successfully"));
    EXPECT_TRUE(logs.contains("Creating new stream for source: microphone"));

    // The configuration differs on purpose: a second request for a source returns the existing
    // stream with its first configuration, and the new one is ignored.
    const auto again = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::streaming());
    EXPECT_EQ(again, microphone);
    EXPECT_EQ(again->config(), SlidingWindowAsrConfig::defaultConfig());
    EXPECT_TRUE(logs.contains("Stream already exists for source: microphone. Returning existing stream."));

    const auto system = session.createStream(AudioSource::system, SlidingWindowAsrConfig::streaming());
    EXPECT_NE(system, microphone);
    EXPECT_EQ(loads.load(), 1);
    // An exact count, because a contains check would still pass if the loading message appeared
    // twice.
    EXPECT_EQ(logs.countStartingWith("Loading ASR models for session..."), 1U);
    EXPECT_EQ(session.activeStreams().size(), 2U);
    EXPECT_EQ(session.getStream(AudioSource::system), system);
    // The stream is already running: audio goes straight in.
    EXPECT_EQ(system->finish(), "");

    // An explicit load after the implicit one must take the skip path instead of running the
    // loader again.
    session.loadModels();
    EXPECT_TRUE(logs.contains("Models already loaded, skipping initialization"));
}

TEST_F(SlidingWindowSessionTest, RemovingLeavesTheRecognizerRunning) {
    dltest::LogCapture logs;
    SlidingWindowAsrSession session(fixtureLoader());
    // No stream exists for this source yet, so removal must do nothing and log nothing.
    session.removeStream(AudioSource::system);
    EXPECT_EQ(logs.countStartingWith("Removed stream"), 0U);
    const auto stream = session.createStream(AudioSource::system, SlidingWindowAsrConfig::defaultConfig());
    session.removeStream(AudioSource::system);
    EXPECT_TRUE(logs.contains("Removed stream for source: system"));
    EXPECT_EQ(session.getStream(AudioSource::system), nullptr);
    // Removal only drops the session's entry. The stream held here is not cancelled and can still
    // be finished, giving an empty text because no audio was fed.
    EXPECT_FALSE(logs.contains("SlidingWindowAsrManager cancelled"));
    EXPECT_EQ(stream->finish(), "");
}

TEST_F(SlidingWindowSessionTest, CleanupCancelsAndEmpties) {
    {
        dltest::LogCapture logs;
        SlidingWindowAsrSession empty(fixtureLoader());
        empty.cleanup();
        // Comparing the whole list also shows that an empty session logs no cancellation and no
        // model loading.
        EXPECT_EQ(logs.messages(),
                  (std::vector<std::string>{"Created new SlidingWindowAsrSession", "Cleaning up SlidingWindowAsrSession...",
                                            "SlidingWindowAsrSession cleanup complete"}));
    }
    dltest::LogCapture logs;
    SlidingWindowAsrSession session(fixtureLoader());
    const auto stream = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    auto tokens = stream->tokenUpdates();
    session.cleanup();
    EXPECT_TRUE(logs.contains("Cancelled stream for source: microphone"));
    EXPECT_TRUE(session.activeStreams().empty());
    EXPECT_FALSE(session.hasLoadedModels());
    // Usable again: the next stream loads the models anew.
    session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    // One load for the first stream and one after cleanup dropped the models give 2. The empty
    // session above shares this counter but adds nothing, as it never created a stream.
    EXPECT_EQ(loads.load(), 2);
}

TEST_F(SlidingWindowSessionTest, ErrorsLeaveTheTablesAlone) {
    // The loader's own exception type must reach the caller of createStream unwrapped.
    SlidingWindowAsrSession failing([]() -> AsrModels { throw std::runtime_error("offline"); });
    EXPECT_THROW(failing.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()),
                 std::runtime_error);
    EXPECT_FALSE(failing.hasLoadedModels());

    SlidingWindowAsrSession session(fixtureLoader());
    EXPECT_THROW(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::custom(12.0, 0.9)),
                 ombrisonic::SlidingWindowAsrError);
    EXPECT_TRUE(session.activeStreams().empty());
    // The bad configuration is rejected after the models were loaded, so they stay for the next
    // stream while no half-made stream is registered.
    EXPECT_TRUE(session.hasLoadedModels());
}

// An engine that records what the session asks of it.
class RecordingEngine : public ombrisonic::StreamingAsrManager {
public:
    explicit RecordingEngine(ombrisonic::StreamingModelVariant built) : variant(built) {}
    std::string displayName() const override { return variant.displayName(); }
    void loadModels() override {
        // Thrown before the count, so loads holds successful loads only.
        if (failLoad) throw std::runtime_error("no models");
        loads += 1;
    }
    void appendAudio(const platform::audio::AudioPCMBuffer&) override {}
    void processBufferedAudio(std::stop_token) override {}
    std::string finish(std::stop_token) override { return ""; }
    void reset() override {
        // Counted before the throw, so the call stays visible although the session swallows the
        // exception.
        resets += 1;
        throw std::runtime_error("reset refused");
    }
    void cleanup() noexcept override {}
    void setPartialTranscriptCallback(ombrisonic::StreamingTranscriptCallback) override {}
    std::string getPartialTranscript() const override { return ""; }

    ombrisonic::StreamingModelVariant variant;
    bool failLoad = false;
    int loads = 0;
    int resets = 0;
};

TEST_F(SlidingWindowSessionTest, OneEnginePerSourceWhateverTheVariant) {
    using Variant = ombrisonic::StreamingModelVariant;
    bool failNext = false;
    // failNext is captured by reference, so the test can arm a failure long after the session took
    // the factory.
    SlidingWindowAsrSession session(fixtureLoader(), [&](Variant variant) {
        auto engine = std::make_unique<RecordingEngine>(variant);
        // The exchange disarms the flag as it is read: with failNext true this engine fails to
        // load, and the next one gets false and loads normally.
        engine->failLoad = std::exchange(failNext, false);
        return engine;
    });
    dltest::LogCapture logs;
    const auto first = session.createEngine(Variant::Case::parakeetEou320ms, AudioSource::system);
    EXPECT_TRUE(logs.contains("Creating Parakeet EOU 120M (320ms) engine for source: system"));
    const auto second = session.createEngine(Variant::Case::nemotron560ms, AudioSource::system);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(logs.contains("Engine already exists for source: system. Returning existing engine."));
    // first keeps the engine alive after the session drops it, so this raw pointer is still valid
    // for the resets check after cleanup.
    const auto* engine = dynamic_cast<RecordingEngine*>(first.get());
    ASSERT_NE(engine, nullptr);
    // The second request asked for nemotron560ms, but the source decides: the engine keeps the
    // variant of the first request and is not loaded again.
    EXPECT_EQ(engine->variant, Variant(Variant::Case::parakeetEou320ms));
    EXPECT_EQ(engine->loads, 1);
    EXPECT_EQ(session.getEngine(AudioSource::system), first);
    EXPECT_FALSE(hasLoadedShared(session));

    failNext = true;
    EXPECT_THROW(session.createEngine(Variant::Case::nemotron560ms, AudioSource::microphone), std::runtime_error);
    // An engine whose load fails must not be registered, or later requests would be handed an
    // unloaded one.
    EXPECT_EQ(session.getEngine(AudioSource::microphone), nullptr);

    // Cleanup resets the engine, swallows its error and keeps its models.
    session.cleanup();
    EXPECT_EQ(engine->resets, 1);
    EXPECT_TRUE(logs.contains("Reset engine for source: system"));
    EXPECT_EQ(session.getEngine(AudioSource::system), nullptr);

    // Cleanup already emptied the engine table, so this removal is silent, as it is for streams.
    session.removeEngine(AudioSource::system);
    EXPECT_EQ(logs.countStartingWith("Removed engine"), 0U);
    session.createEngine(Variant::Case::parakeetEou160ms, AudioSource::system);
    session.removeEngine(AudioSource::system);
    EXPECT_TRUE(logs.contains("Removed engine for source: system"));
}

}  // namespace sliding_window_session_tests
