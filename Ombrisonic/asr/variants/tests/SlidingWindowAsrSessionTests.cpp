#include "ombrisonic/asr/variants/SlidingWindowAsrSession.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace sliding_window_session_tests {

using ombrisonic::AsrModels;
using ombrisonic::AudioSource;
using ombrisonic::SlidingWindowAsrConfig;
using ombrisonic::SlidingWindowAsrSession;

class SlidingWindowSessionTest : public ::testing::Test {
protected:
    SlidingWindowAsrSession::ModelLoader fixtureLoader() {
        return [this] {
            loads += 1;
            return AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"),
                                        ombrisonic::AsrModelVersion::v3);
        };
    }
    std::atomic<int> loads{0};
};

TEST_F(SlidingWindowSessionTest, OneStreamPerSourceOverOneModelSet) {
    dltest::LogCapture logs;
    SlidingWindowAsrSession session(fixtureLoader());
    EXPECT_TRUE(logs.contains("Created new SlidingWindowAsrSession"));
    const auto microphone = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    EXPECT_TRUE(logs.contains("Loading ASR models for session..."));
    EXPECT_TRUE(logs.contains("ASR models loaded successfully"));
    EXPECT_TRUE(logs.contains("Creating new stream for source: microphone"));

    const auto again = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::streaming());
    EXPECT_EQ(again, microphone);
    EXPECT_EQ(again->config(), SlidingWindowAsrConfig::defaultConfig());
    EXPECT_TRUE(logs.contains("Stream already exists for source: microphone. Returning existing stream."));

    const auto system = session.createStream(AudioSource::system, SlidingWindowAsrConfig::streaming());
    EXPECT_NE(system, microphone);
    EXPECT_EQ(loads.load(), 1);
    EXPECT_EQ(logs.countStartingWith("Loading ASR models for session..."), 1U);
    EXPECT_EQ(session.activeStreams().size(), 2U);
    EXPECT_EQ(session.getStream(AudioSource::system), system);
    // The stream is already running: audio goes straight in.
    EXPECT_EQ(system->finish(), "");

    session.loadModels();
    EXPECT_TRUE(logs.contains("Models already loaded, skipping initialization"));
}

TEST_F(SlidingWindowSessionTest, RemovingLeavesTheRecognizerRunning) {
    dltest::LogCapture logs;
    SlidingWindowAsrSession session(fixtureLoader());
    session.removeStream(AudioSource::system);
    EXPECT_EQ(logs.countStartingWith("Removed stream"), 0U);
    const auto stream = session.createStream(AudioSource::system, SlidingWindowAsrConfig::defaultConfig());
    session.removeStream(AudioSource::system);
    EXPECT_TRUE(logs.contains("Removed stream for source: system"));
    EXPECT_EQ(session.getStream(AudioSource::system), nullptr);
    EXPECT_FALSE(logs.contains("SlidingWindowAsrManager cancelled"));
    EXPECT_EQ(stream->finish(), "");
}

TEST_F(SlidingWindowSessionTest, CleanupCancelsAndEmpties) {
    {
        dltest::LogCapture logs;
        SlidingWindowAsrSession empty(fixtureLoader());
        empty.cleanup();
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
    EXPECT_EQ(loads.load(), 2);
}

TEST_F(SlidingWindowSessionTest, ErrorsLeaveTheTablesAlone) {
    SlidingWindowAsrSession failing([]() -> AsrModels { throw std::runtime_error("offline"); });
    EXPECT_THROW(failing.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()),
                 std::runtime_error);
    EXPECT_FALSE(failing.hasLoadedModels());

    SlidingWindowAsrSession session(fixtureLoader());
    EXPECT_THROW(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::custom(12.0, 0.9)),
                 ombrisonic::SlidingWindowAsrError);
    EXPECT_TRUE(session.activeStreams().empty());
    EXPECT_TRUE(session.hasLoadedModels());
}

}  // namespace sliding_window_session_tests
