// The sliding-window recognizer on the v3 fixture set, whose encoder writes
// the token codes of tests/support/FrameCode.h: window plan, texts, streams,
// failures and the generation guard.

#include "ombrisonic/asr/streaming/SlidingWindowAsrManager.h"

#include "FrameCode.h"
#include "SlidingWindowTranscript.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/streaming/SlidingWindowTokenList.h"
#include "ombrisonic/asr/streaming/SlidingWindowTokenStreamError.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

#include <cctype>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace sliding_window_manager_tests {

using ombrisonic::AsrModels;
using ombrisonic::AsrModelVersion;
using ombrisonic::SlidingWindowAsrConfig;
using ombrisonic::SlidingWindowAsrError;
using ombrisonic::SlidingWindowAsrManager;
using ombrisonic::SlidingWindowTokenStreamError;
using ombrisonic::SlidingWindowTokenUpdate;
using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;
using TokenCode = SlidingWindowTokenStreamError::Code;

// Drives the recognizer end to end with synthetic audio in which a token exists only where a test
// writes its code, so each expected text follows from sample positions. A typical test creates a
// manager, loads models, subscribes, starts, streams one-second buffers and calls finish, which
// flushes the rest and ends the streams. Only then are the subscriptions read. Subscribing comes
// before the first buffer because a token subscription made after audio has arrived is refused.
// The loaded models are shared by the suite, while managers belong to single tests.
constexpr std::size_t kRate = 16000;

// Fixture vocabulary: 1 ▁the, 2 ▁quick, 3 ▁brown, 4 ▁fox, 5 ▁jump, 6 s, 7 ▁over.
// Writes `token` as an encoder frame starting at absolute sample `at`; a
// window only reads it when its start lies a whole number of frames before.
void writeToken(std::vector<float>& samples, std::size_t at, int token) {
    // The copy below has no bounds check: the caller must leave room for the whole code between
    // `at` and the end of `samples`. The 1 is the duration bin, so the decoder steps one frame on
    // and can read a token in the very next frame.
    const auto values = asrtest::frameValues({token, 1, 0.95F});
    std::copy(values.begin(), values.end(), samples.begin() + static_cast<std::ptrdiff_t>(at));
}

// Copies the samples, so the caller's array may go away after the call. Capacity and frame length
// are separate in the buffer, and both are set to `count`. The format is mono, which makes channel
// 0 the only one to fill.
AudioPCMBuffer monoBuffer(const float* samples, std::size_t count, double rate = kRate) {
    AudioPCMBuffer buffer(AudioFormat::monoFloat(rate), static_cast<std::uint32_t>(count));
    buffer.setFrameLength(static_cast<std::uint32_t>(count));
    std::copy(samples, samples + count, buffer.floatChannelData()[0]);
    return buffer;
}

// Cuts the audio into buffers of 16,000 samples, the last one shorter if the length is no whole
// number of seconds. An empty vector sends no buffer at all. A window of 13 s therefore spans 13
// calls, which also tests that the manager joins buffers.
void streamInSeconds(SlidingWindowAsrManager& manager, const std::vector<float>& samples) {
    for (std::size_t at = 0; at < samples.size(); at += kRate) {
        manager.streamAudio(monoBuffer(samples.data() + at, std::min(kRate, samples.size() - at)));
    }
}

// Reads until the stream reports its end, so call it only after something has ended the stream,
// such as finish. If the stream ends with an error, receive throws through this function and the
// updates gathered so far are lost; the failure tests rely on that throw.
std::vector<SlidingWindowTokenUpdate> drain(SlidingWindowAsrManager::TokenSubscription& tokens) {
    std::vector<SlidingWindowTokenUpdate> updates;
    while (auto update = tokens.receive()) updates.push_back(std::move(*update));
    return updates;
}

// Throws away the updates and reports only how the stream ended: the error's code, or nullopt for
// a normal end. Other exception types pass through and fail the test, so a cancellation cannot be
// mistaken for a stream error.
template <typename Subscription>
std::optional<TokenCode> endingCode(Subscription& subscription) {
    try {
        while (subscription.receive()) {
        }
    } catch (const SlidingWindowTokenStreamError& error) {
        return error.code();
    }
    return std::nullopt;
}

// The counterpart for cancellation: true only if the stream ends by throwing CancellationError. A
// normal end gives false, and a token stream error passes through to the test.
template <typename Subscription>
bool endsCancelled(Subscription& subscription) {
    try {
        while (subscription.receive()) {
        }
    } catch (const platform::CancellationError&) {
        return true;
    }
    return false;
}

class SlidingWindowManagerTest : public ::testing::Test {
protected:
    // Loading happens once for the suite. Two tests call cleanup on their manager's recognizer,
    // and the tests after them still decode with these models, so cleanup must leave the shared
    // set usable.
    static void SetUpTestSuite() {
        v3 = std::make_unique<AsrModels>(
            AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), AsrModelVersion::v3));
    }
    static void TearDownTestSuite() { v3.reset(); }

    // Despite its name this only creates the manager and loads the models. The test calls
    // startStreaming itself, which leaves it room to subscribe, configure boosting or send audio
    // first.
    std::shared_ptr<SlidingWindowAsrManager> started(
        const SlidingWindowAsrConfig& config = SlidingWindowAsrConfig::defaultConfig()) {
        auto manager = SlidingWindowAsrManager::create(config);
        manager->loadModels(*v3);
        return manager;
    }

    static std::unique_ptr<AsrModels> v3;
};

std::unique_ptr<AsrModels> SlidingWindowManagerTest::v3;

TEST_F(SlidingWindowManagerTest, WindowPlanFollowsChunkAndContexts) {
    struct Window {
        std::int64_t start, end, centerStart, centerEnd;
    };
    struct Case {
        std::size_t seconds;
        std::vector<Window> windows;
    };
    // Samples at 16 kHz: the center advances by 176,000 (11 s) with up to 32,000 (2 s) of context
    // on each side. For 24 s the second window is 176,000 - 32,000 = 144,000 to 352,000 + 32,000 =
    // 384,000. The last center then holds only 32,000 samples, so its window starts at 384,000 -
    // 208,000 = 176,000. A 6 s stream is shorter than 208,000 samples and becomes one window from
    // 0.
    const std::vector<Case> cases{
        // The first window waits for 13 s; the flush reaches back to hold chunk + left.
        {20, {{0, 208000, 0, 176000}, {112000, 320000, 176000, 320000}}},
        {24, {{0, 208000, 0, 176000}, {144000, 384000, 176000, 352000}, {176000, 384000, 352000, 384000}}},
        {6, {{0, 96000, 0, 96000}}},
    };
    for (const Case& c : cases) {
        auto manager = started();
        auto tokens = manager->tokenUpdates();
        manager->startStreaming(ombrisonic::AudioSource::microphone);
        streamInSeconds(*manager, std::vector<float>(c.seconds * kRate, 0.0F));
        EXPECT_EQ(manager->finish(), "");
        const auto updates = drain(tokens);
        // The extra update is the terminal revision that finish adds. This must be an ASSERT,
        // since the loop indexes `updates` by window number.
        ASSERT_EQ(updates.size(), c.windows.size() + 1) << c.seconds;
        for (std::size_t i = 0; i < c.windows.size(); ++i) {
            const auto& revision = updates[i].revision;
            EXPECT_EQ(revision.ordinal, static_cast<std::int64_t>(i + 1));
            EXPECT_EQ(revision.window, (ombrisonic::SampleRange{c.windows[i].start, c.windows[i].end})) << i;
            EXPECT_EQ(revision.center, (ombrisonic::SampleRange{c.windows[i].centerStart, c.windows[i].centerEnd}))
                << i;
            // Silence decodes to nothing, and an empty window is never confirmed.
            EXPECT_FALSE(updates[i].isConfirmed);
        }
        EXPECT_TRUE(updates.back().revision.isTerminal);
        // The terminal revision is not a window and does not count here.
        EXPECT_EQ(manager->processedChunks(), static_cast<std::int64_t>(c.windows.size()));
    }
}

// "the quick brown" in the first window; "fox jumps over" where only the flush
// window (starting at sample 112,000) reads frames.
std::vector<float> twoWindowSentence() {
    std::vector<float> samples(20 * kRate, 0.0F);
    // Samples 12,800, 25,600 and 38,400 all lie before 112,000, where the flush window starts, so
    // only the first window hears these tokens.
    const std::map<std::size_t, int> first{{10, 1}, {20, 2}, {30, 3}};
    for (const auto& [frame, token] : first) writeToken(samples, frame * 1280, token);
    // Frame 100 of the flush window is sample 112,000 + 128,000 = 240,000, past the first window's
    // end at 208,000. The offsets must be counted from 112,000: that is 87.5 frames from sample 0,
    // so a position on the first window's grid would fall between two frames of the flush window.
    const std::map<std::size_t, int> second{{100, 4}, {105, 5}, {106, 6}, {110, 7}};
    for (const auto& [frame, token] : second) writeToken(samples, 112000 + frame * 1280, token);
    return samples;
}

TEST_F(SlidingWindowManagerTest, FinishReturnsTheTextOfEveryAcceptedToken) {
    dltest::LogCapture logs;
    auto manager = started();
    auto updates = manager->transcriptionUpdates();
    auto tokens = manager->tokenUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, twoWindowSentence());
    // finish has to come before the reads below: it decodes the flush window, and tryReceive then
    // finds both updates already queued.
    EXPECT_EQ(manager->finish(), "the quick brown fox jumps over");
    EXPECT_TRUE(logs.contains("Final transcription: 30 characters"));

    std::vector<ombrisonic::SlidingWindowTranscriptionUpdate> received;
    while (auto update = updates.tryReceive()) received.push_back(*update);
    ASSERT_EQ(received.size(), 2U);
    EXPECT_EQ(received[0].text, "the quick brown");
    EXPECT_EQ(received[0].tokenIds, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_FALSE(received[0].ctcDetectedTerms.has_value());
    EXPECT_EQ(received[1].text, "fox jumps over");
    // Both windows are confident and came after 10 s: each confirmed in turn.
    EXPECT_TRUE(received[0].isConfirmed);
    // Confirmation moves text on by one window: when the second update arrives, the first window's
    // words are the confirmed transcript and its own words are still volatile.
    EXPECT_TRUE(received[1].isConfirmed);
    EXPECT_EQ(received[1].confirmedTranscript, "the quick brown");
    EXPECT_EQ(received[1].volatileTranscript, "fox jumps over");
    // The first time checked below is 186 * 0.08 = 14.88 s, although the token was written at
    // sample 240,000, which is 15.0 s. Rounding 87.5 down accounts for 0.04 s of the difference
    // and the one-frame shift for 0.08 s.
    ASSERT_EQ(received[1].tokenTimings.size(), 4U);
    // Frames count from the window's start frame, 112,000 / 1,280 rounded down (87),
    // and a token's time is one frame before the frame that emitted it.
    EXPECT_NEAR(received[1].tokenTimings[0].startTime, (87 + 100 - 1) * 0.08, 1e-9);

    // A subscriber applying the revisions ends with every token, all final.
    ombrisonic::SlidingWindowTokenList list;
    // Revisions must be applied in the order received. The seven tokens are three from the first
    // window and four from the flush window.
    for (const auto& update : drain(tokens)) list.apply(update);
    EXPECT_TRUE(list.isFinished());
    ASSERT_EQ(list.tokens().size(), 7U);
    EXPECT_EQ(list.tokens()[6].tokenId, 7);

    // A second finish returns the same text and leaves the finished stream alone.
    EXPECT_EQ(manager->finish(), "the quick brown fox jumps over");
}

TEST_F(SlidingWindowManagerTest, WordCutAtTheWindowEdgeComesBackWhole) {
    // The first window hears only ▁jump at its end; the flush window hears ▁jump s ▁over.
    std::vector<float> samples(20 * kRate, 0.0F);
    // Frame 160 is sample 204,800, just inside the first window's end at 208,000. Seen from the
    // flush window it lies at 92,800 / 1,280 = 72.5 frames, off the grid, so that window does not
    // read this copy of the token.
    for (const auto& [frame, token] : std::map<std::size_t, int>{{10, 1}, {20, 2}, {30, 3}, {160, 5}}) {
        writeToken(samples, frame * 1280, token);
    }
    // The same word again on the flush window's grid: frame 72 is sample 204,160 and frame 73 is
    // 205,440. Both lie inside the first window too, but at 159.5 and 160.5 of its frames, so it
    // misses the "s" and its text ends in "jump".
    for (const auto& [frame, token] : std::map<std::size_t, int>{{72, 5}, {73, 6}, {80, 7}}) {
        writeToken(samples, 112000 + frame * 1280, token);
    }
    auto manager = started();
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, samples);
    EXPECT_EQ(manager->finish(), "the quick brown jumps over");
    const auto first = updates.tryReceive();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->text, "the quick brown jump");
    // The flush window takes ▁jump back and decodes the whole word again.
    const auto second = updates.tryReceive();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->tokenIds, (std::vector<std::int64_t>{5, 6, 7}));
    EXPECT_EQ(second->text, "jumps over");
    // Joining the two transcripts shows that the retracted "jump" has left them as well; otherwise
    // the result would read "jump jumps over". The check holds however the text is split between
    // confirmed and volatile.
    EXPECT_EQ(ombrisonic::SlidingWindowTranscript::joinNonEmpty(manager->confirmedTranscript(),
                                                                manager->volatileTranscript(), " "),
              "the quick brown jumps over");
}

TEST_F(SlidingWindowManagerTest, OneLayerDecoderOfTheSmallSet) {
    // tdtCtc110m: 10 ▁hello, 11 ▁world, 21 "."; its decoder state has one layer.
    const auto small = AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-ctc-110m"),
                                            AsrModelVersion::tdtCtc110m);
    std::vector<float> samples(6 * kRate, 0.0F);
    writeToken(samples, 10 * 1280, 10);
    writeToken(samples, 20 * 1280, 11);
    // The full stop sits in the frame right after ▁world and has no word marker, so it joins the
    // word without a space.
    writeToken(samples, 21 * 1280, 21);
    auto manager = SlidingWindowAsrManager::create();
    manager->loadModels(small);
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, samples);
    EXPECT_EQ(manager->finish(), "hello world.");
    EXPECT_EQ(manager->failedWindowCount(), 0);
}

// Six seconds stay under the 10 s that confirmation needs. The text then remains volatile to the
// end, yet finish still returns it.
TEST_F(SlidingWindowManagerTest, ShortStreamIsNeverConfirmed) {
    std::vector<float> samples(6 * kRate, 0.0F);
    writeToken(samples, 10 * 1280, 1);
    writeToken(samples, 20 * 1280, 4);
    auto manager = started();
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::system);
    streamInSeconds(*manager, samples);
    EXPECT_EQ(manager->finish(), "the fox");
    const auto update = updates.tryReceive();
    ASSERT_TRUE(update.has_value());
    EXPECT_FALSE(update->isConfirmed);
    EXPECT_EQ(manager->volatileTranscript(), "the fox");
    EXPECT_EQ(manager->confirmedTranscript(), "");
    EXPECT_EQ(manager->source(), ombrisonic::AudioSource::system);
}

TEST_F(SlidingWindowManagerTest, AudioBeforeTheStartWaitsForTheTask) {
    std::vector<float> samples(6 * kRate, 0.0F);
    // The token is at sample 12,800, inside the first one-second buffer. Losing even that one
    // buffer sent before the start would leave the text empty.
    writeToken(samples, 10 * 1280, 7);
    auto manager = started();
    streamInSeconds(*manager, samples);
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    EXPECT_EQ(manager->finish(), "over");
}

TEST_F(SlidingWindowManagerTest, StartRequiresModelsAndAValidWindow) {
    auto bare = SlidingWindowAsrManager::create();
    try {
        bare->startStreaming(ombrisonic::AudioSource::microphone);
        FAIL() << "started without a recognizer";
    } catch (const ombrisonic::ASRError& error) {
        EXPECT_EQ(error.code(), ombrisonic::ASRError::Code::notInitialized);
    }
    // finish without a started stream returns an empty text instead of throwing.
    EXPECT_EQ(bare->finish(), "");

    dltest::LogCapture logs;
    // One second more than the default 11 s chunk is already too much, while the 15 s window of
    // the default plan is accepted. create and loadModels take the configuration without
    // complaint; only startStreaming rejects it, and does so before it logs the start.
    auto oversized = started(SlidingWindowAsrConfig::custom(12.0, 0.9));
    try {
        oversized->startStreaming(ombrisonic::AudioSource::microphone);
        FAIL() << "started with a 16 s window";
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.code(), SlidingWindowAsrError::Code::invalidConfiguration);
    }
    EXPECT_EQ(logs.countStartingWith("Starting sliding-window ASR engine"), 0U);
}

TEST_F(SlidingWindowManagerTest, TokenSubscriptionRules) {
    {
        auto manager = started();
        auto first = manager->tokenUpdates();
        auto second = manager->tokenUpdates();
        // A refused subscription is still returned as an object. The refusal shows only when it is
        // read, which is why these checks go through endingCode.
        EXPECT_EQ(endingCode(second), TokenCode::multipleSubscribers);
        // Cancelling the first subscription does not free its place, so the third is refused like
        // the second.
        first.cancel();
        auto third = manager->tokenUpdates();
        EXPECT_EQ(endingCode(third), TokenCode::multipleSubscribers);
    }
    {
        auto manager = started();
        std::vector<float> second(kRate, 0.0F);
        // A single buffer is enough to close the door for token subscribers, even though
        // startStreaming was not called.
        manager->streamAudio(monoBuffer(second.data(), second.size()));
        auto late = manager->tokenUpdates();
        EXPECT_EQ(endingCode(late), TokenCode::unavailableJob);
    }
    for (const bool viaCancel : {false, true}) {
        auto manager = started();
        viaCancel ? manager->cancel() : manager->reset();
        auto late = manager->tokenUpdates();
        EXPECT_EQ(endingCode(late), TokenCode::unavailableJob) << viaCancel;
    }
}

TEST_F(SlidingWindowManagerTest, RestartEndsTheOldJobAndReadsTheInputOnce) {
    auto manager = started();
    auto tokens = manager->tokenUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    // The first task is still waiting for audio: the restart stops it first.
    manager->startStreaming(ombrisonic::AudioSource::system);
    // The token stream belongs to the job it was opened for and does not carry over to the
    // restarted one.
    EXPECT_EQ(endingCode(tokens), TokenCode::unavailableJob);
    streamInSeconds(*manager, twoWindowSentence());
    EXPECT_EQ(manager->finish(), "the quick brown fox jumps over");
    // Twenty seconds make two windows. The count would differ if the old task were still taking
    // audio from the same input.
    EXPECT_EQ(manager->processedChunks(), 2);
}

TEST_F(SlidingWindowManagerTest, CancelStopsWithoutTheLastWindows) {
    dltest::LogCapture logs;
    auto manager = started();
    auto tokens = manager->tokenUpdates();
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    // Five seconds are less than the 13 s the first window waits for, so no window can have been
    // cut before cancel. The zero count at the end thus does not depend on thread timing.
    streamInSeconds(*manager, std::vector<float>(5 * kRate, 0.0F));
    manager->cancel();
    EXPECT_TRUE(endsCancelled(tokens));
    EXPECT_FALSE(updates.receive().has_value());  // the update stream ends normally
    EXPECT_FALSE(logs.contains("Recognition task completed"));
    // Audio after cancel is dropped.
    streamInSeconds(*manager, twoWindowSentence());
    EXPECT_EQ(manager->finish(), "");
    EXPECT_EQ(manager->processedChunks(), 0);
}

TEST_F(SlidingWindowManagerTest, BuffersAreConvertedAndBadOnesSkipped) {
    dltest::LogCapture logs;
    auto manager = started();
    auto tokens = manager->tokenUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    // Three int16 channels cannot take the downmix path: the buffer is skipped.
    AudioPCMBuffer bad(AudioFormat{16000, 3, platform::audio::CommonFormat::int16, false}, 160);
    // This buffer is 160 frames, 10 ms at 16 kHz.
    bad.setFrameLength(160);
    manager->streamAudio(bad);
    // 48 kHz stereo of silence converts to 16 kHz mono.
    AudioPCMBuffer stereo(AudioFormat{48000, 2, platform::audio::CommonFormat::float32, false}, 48000 * 7);
    // Seven seconds become about 112,000 samples at 16 kHz, below the 208,000 of a full first
    // window, so the only window comes from finish.
    stereo.setFrameLength(48000 * 7);
    manager->streamAudio(stereo);
    EXPECT_EQ(manager->finish(), "");
    EXPECT_EQ(logs.countStartingWith("Audio buffer processing error: Audio buffer processing failed: "), 1U);
    EXPECT_TRUE(logs.contains("Recovering from audio buffer error"));
    EXPECT_EQ(manager->processedChunks(), 1);  // about 7 s went through the flush
    // The skipped buffer does not stop the recognizer or make finish throw, but the token stream
    // ends with an error.
    EXPECT_THROW(drain(tokens), std::exception);
}

TEST_F(SlidingWindowManagerTest, EveryWindowFailingMakesFinishThrow) {
    dltest::LogCapture logs;
    auto manager = started();
    auto tokens = manager->tokenUpdates();
    // Done after loadModels and before the start: startStreaming still accepts the manager, and
    // the failure appears only when a window is decoded.
    manager->recognizer()->cleanup();  // the recognizer loses its models
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, std::vector<float>(20 * kRate, 0.0F));
    try {
        manager->finish();
        FAIL() << "finish returned although every window failed";
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.code(), SlidingWindowAsrError::Code::modelProcessingFailed);
    }
    // Both windows of the 20 s plan failed. With no window decoded finish throws; if at least one
    // succeeds it returns that text, as LaterFailuresKeepTheTextAndAreCounted checks.
    EXPECT_EQ(manager->failedWindowCount(), 2);
    EXPECT_EQ(logs.countStartingWith("Model processing error (window failure #1): Model processing failed: "), 1U);
    EXPECT_TRUE(logs.contains("Successfully reset decoder state during error recovery"));
    EXPECT_TRUE(logs.find("All 2 window(s) failed to process").has_value());
    EXPECT_THROW(drain(tokens), std::exception);
}

TEST_F(SlidingWindowManagerTest, RecoveryTable) {
    dltest::LogCapture logs;
    auto manager = started();
    manager->attemptErrorRecovery(SlidingWindowAsrError::modelsNotLoaded());
    manager->attemptErrorRecovery(SlidingWindowAsrError::bufferOverflow());
    manager->attemptErrorRecovery(SlidingWindowAsrError::invalidConfiguration("x"));
    EXPECT_TRUE(logs.contains("Attempting error recovery for: ASR models have not been loaded"));
    EXPECT_TRUE(logs.contains("Models not loaded - cannot recover automatically"));
    EXPECT_TRUE(logs.contains("Buffer overflow handled automatically"));
    EXPECT_TRUE(logs.contains("Configuration error cannot be recovered automatically"));
    // This check must precede the next call, because the capture keeps every message and the
    // generic error below logs this very line.
    EXPECT_FALSE(logs.contains("Successfully reset decoder state during error recovery"));
    manager->attemptErrorRecovery(std::runtime_error("other"));
    EXPECT_TRUE(logs.contains("Successfully reset decoder state during error recovery"));
}

// Rescoring that upper-cases the window and can hold a window mid-flight.
class FakeBoosting : public ombrisonic::SlidingWindowVocabularyBoosting {
public:
    std::int64_t termCount() const override { return terms; }
    std::optional<ombrisonic::VocabularyRescorer::RescoreOutput> rescore(const std::string& text,
                                                                         const std::vector<ombrisonic::TokenTiming>&,
                                                                         std::span<const float>) override {
        // The hook runs before the lock is taken, so it may use the other methods of this class
        // without blocking on the mutex.
        if (onRescore) onRescore();
        {
            std::unique_lock lock(mutex);
            // `entered` is not cleared again, so waitEntered reports the first window only and
            // returns at once after that. With `hold` false the wait below falls straight through.
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return !hold; });
        }
        ombrisonic::VocabularyRescorer::RescoreOutput out;
        // The cast matters: toupper is undefined for negative values, and bytes of non-ASCII UTF-8
        // text can be negative as a plain char.
        for (char c : text) out.text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ombrisonic::RescoringResult applied;
        applied.originalWord = "brown";
        applied.replacementWord = "BROWN";
        applied.shouldReplace = true;
        // The same replacement is reported for any text, even one without "brown". Only the
        // upper-cased text depends on the window.
        out.replacements = {applied};
        out.detectedTerms = {"BROWN"};
        return out;
    }
    void waitEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }

    std::int64_t terms = 11;
    std::function<void()> onRescore;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    // Set this before streaming starts, since tests write it without the mutex. One release opens
    // the gate for all later windows too.
    bool hold = false;
};

TEST_F(SlidingWindowManagerTest, BoostingRendersTheTranscripts) {
    dltest::LogCapture logs;
    auto manager = started();
    auto boosting = std::make_shared<FakeBoosting>();
    manager->configureVocabularyBoosting(boosting);
    EXPECT_TRUE(logs.contains("Vocabulary boosting configured with 11 terms (isLargeVocab: true)"));
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, twoWindowSentence());
    // With boosting the final text is the transcripts joined, not the raw tokens.
    EXPECT_EQ(manager->finish(), "THE QUICK BROWN FOX JUMPS OVER");
    const auto first = updates.tryReceive();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->ctcDetectedTerms, (std::vector<std::string>{"BROWN"}));
    EXPECT_EQ(first->ctcAppliedTerms, (std::vector<std::string>{"BROWN"}));
    ASSERT_TRUE(first->ctcReplacements.has_value());
    EXPECT_EQ(first->ctcReplacements->size(), 1U);

    // The large-vocabulary flag changes between 10 and 11 terms, so these two counts test both
    // sides of the limit.
    boosting->terms = 10;
    manager->configureVocabularyBoosting(boosting);
    EXPECT_TRUE(logs.contains("Vocabulary boosting configured with 10 terms (isLargeVocab: false)"));
}

TEST_F(SlidingWindowManagerTest, LaterFailuresKeepTheTextAndAreCounted) {
    dltest::LogCapture logs;
    auto manager = started();
    auto boosting = std::make_shared<FakeBoosting>();
    // After the first window the recognizer loses its models: the flush window fails.
    boosting->onRescore = [&] { manager->recognizer()->cleanup(); };
    manager->configureVocabularyBoosting(boosting);
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, twoWindowSentence());
    EXPECT_EQ(manager->finish(), "THE QUICK BROWN");
    EXPECT_EQ(manager->processedChunks(), 1);
    EXPECT_EQ(manager->failedWindowCount(), 1);
    EXPECT_TRUE(logs.contains("1 window(s) failed during streaming; transcript may be missing segments"));
    EXPECT_TRUE(logs.contains("Recovering from model processing error - resetting decoder state"));
}

TEST_F(SlidingWindowManagerTest, ResetDuringAWindowDropsItsResult) {
    auto manager = started();
    auto boosting = std::make_shared<FakeBoosting>();
    boosting->hold = true;
    manager->configureVocabularyBoosting(boosting);
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    const std::vector<float> sentence = twoWindowSentence();
    // Thirteen seconds are exactly 208,000 samples, the least that lets the task cut the first
    // window without finish.
    streamInSeconds(*manager, std::vector<float>(sentence.begin(), sentence.begin() + 13 * kRate));
    boosting->waitEntered();  // the first window is decoding
    // reset runs while the window is still held in rescore, and this same thread releases it
    // afterwards. A reset that waited for the window to end would therefore hang here.
    manager->reset();
    boosting->release();
    // Audio after the reset starts again at sample 0 and alone makes the text.
    std::vector<float> after(6 * kRate, 0.0F);
    writeToken(after, 10 * 1280, 4);
    streamInSeconds(*manager, after);
    EXPECT_EQ(manager->finish(), "FOX");
    EXPECT_EQ(manager->processedChunks(), 1);
    // The first update in the queue is already the new text, so the held window was neither
    // published nor counted. The subscription itself outlives the reset.
    const auto update = updates.tryReceive();
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->text, "FOX");
}

TEST_F(SlidingWindowManagerTest, DroppedSubscriptionsStopTheirStreams) {
    auto manager = started();
    {
        // Both subscriptions are destroyed at the end of this block, before any audio. Streaming
        // and finish must then work with nobody reading.
        auto tokens = manager->tokenUpdates();
        auto updates = manager->transcriptionUpdates();
    }
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, twoWindowSentence());
    EXPECT_EQ(manager->finish(), "the quick brown fox jumps over");
    // The one token subscription of the manager's life is spent.
    auto again = manager->tokenUpdates();
    EXPECT_EQ(endingCode(again), TokenCode::multipleSubscribers);

    // A new update subscriber replaces the old one, whose stream ends.
    auto first = manager->transcriptionUpdates();
    auto second = manager->transcriptionUpdates();
    EXPECT_FALSE(first.receive().has_value());
    EXPECT_FALSE(second.closed());
}

}  // namespace sliding_window_manager_tests
