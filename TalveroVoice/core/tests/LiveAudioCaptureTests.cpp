/*
 * Feeds a capture constant-valued buffers from an in-memory source and checks when segments open
 * and close, how many samples each holds and which are dropped. Nothing depends on real time:
 * buffers move when a test calls start or play, and the clock is a manual one. Closed segments are
 * written to files, and their callback fills a list guarded by a mutex. A test therefore waits for
 * the writes before it compares lengths read back from those files.
 */
#include "talvero/LiveAudioCapture.h"

#include "CaptureTestSignals.h"

#include "platform/audio/BufferCaptureSource.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::audio::AudioFormat;
using platform::audio::BufferCaptureSource;
using talvero::LiveAudioCapture;
using talvero::LiveCaptureError;

// At 16 kHz one buffer lasts 0.128 s, so time limits take effect at the first whole buffer that
// reaches them.
constexpr std::size_t bufferSize = 2048;

// A 16 kHz mono source whose buffers each hold one constant value, so a
// buffer's RMS and peak are that value.
class LiveCaptureTest : public ::testing::Test {
protected:
    // start takes the first buffer itself, so one must be queued before it. This silent one also
    // counts as pre-roll when speech follows at once.
    void SetUp() override { source_->append(buffers({0.0f})); }

    // The whole list is repeated, not each value: {a, b} with repeat 2 gives a, b, a, b.
    static std::vector<float> buffers(std::initializer_list<float> values, std::size_t repeat = 1) {
        std::vector<float> samples;
        for (std::size_t r = 0; r < repeat; ++r) {
            for (float value : values) samples.insert(samples.end(), bufferSize, value);
        }
        return samples;
    }

    // In samples the defaults are 13,600 of silence to close, 288,000 at most and 5,600 at least.
    std::unique_ptr<LiveAudioCapture> makeCapture(double silence = 0.85, double maxLength = 18.0,
                                                  double minSpeech = 0.35) {
        auto capture = std::make_unique<LiveAudioCapture>(silence, maxLength, minSpeech, source_, clock_,
                                                          folder_.path());
        capture->setOnSegment([this](const LiveAudioCapture::Segment& segment) {
            std::lock_guard lock(mutex_);
            segments_.push_back(segment);
        });
        return capture;
    }

    // Feeds buffers of the given values, then waits for the writer.
    void play(LiveAudioCapture& capture, const std::vector<float>& samples) {
        // Order matters: the wait covers only segments that the feed has already closed. An empty
        // list is allowed and just delivers what is still queued.
        source_->append(samples);
        source_->feedAll();
        capture.waitForSegmentWrites();
    }

    // Takes mutex_ itself, so a caller must not hold it: std::mutex is not recursive.
    std::vector<std::size_t> segmentLengths() {
        std::lock_guard lock(mutex_);
        std::vector<std::size_t> lengths;
        for (const auto& segment : segments_) lengths.push_back(capturetest::readMono(segment.url).size());
        return lengths;
    }

    tvtest::ScratchDir folder_;
    std::shared_ptr<talvero::ManualClock> clock_ = std::make_shared<talvero::ManualClock>();
    std::shared_ptr<BufferCaptureSource> source_ = std::make_shared<BufferCaptureSource>(AudioFormat::monoFloat(16000));
    std::mutex mutex_;
    std::vector<LiveAudioCapture::Segment> segments_;
};

TEST_F(LiveCaptureTest, ABufferJustOverTheFirstThresholdOpensASegment) {
    auto capture = makeCapture();
    capture->start(std::nullopt, 1.0);  // the first (silent) buffer
    EXPECT_FALSE(capture->isSpeaking());
    play(*capture, buffers({0.0014f}));  // under 0.0015
    EXPECT_FALSE(capture->isSpeaking());
    play(*capture, buffers({0.002f}));
    EXPECT_TRUE(capture->isSpeaking());
}

TEST_F(LiveCaptureTest, SilenceClosesASegmentThatKeepsItsPreRollAndTrailingQuiet) {
    auto capture = makeCapture();
    capture->start(std::nullopt, 1.0);
    play(*capture, buffers({0.0f}, 3));            // heard before: only 4,800 samples stay
    play(*capture, buffers({0.01f}, 4));           // onset and speech
    play(*capture, buffers({0.0f}, 6));            // 12,288 quiet samples: still open
    EXPECT_TRUE(capture->isSpeaking());
    play(*capture, buffers({0.0f}));               // 14,336 >= 13,600: closed
    EXPECT_FALSE(capture->isSpeaking());
    // The onset buffer lies inside the 4,800-sample pre-roll, so only three of the four loud
    // buffers add to it: 4,800 + 6,144 + 14,336 = 25,280 samples, or 1.58 s.
    EXPECT_EQ(segmentLengths(), (std::vector<std::size_t>{4800 + 3 * 2048 + 7 * 2048}));
    std::lock_guard lock(mutex_);
    EXPECT_FLOAT_EQ(segments_[0].peak, 0.01f);
    EXPECT_DOUBLE_EQ(segments_[0].duration, (4800 + 10 * 2048) / 16000.0);
    // rfind with position 0 can match only at the start of the name, so a result of 0 means it has
    // this prefix.
    EXPECT_EQ(segments_[0].url.filename().string().rfind("talvero-live-", 0), 0u);
}

TEST_F(LiveCaptureTest, LongSpeechIsSplitAtTheMaximumAndTheRestComesAtStop) {
    auto capture = makeCapture();
    capture->start(std::nullopt, 1.0);
    // With the silent first buffer there are 151. The first 141 make 288,768 samples, the first
    // total past the maximum (140 give 286,720), which leaves 10.
    play(*capture, buffers({0.01f}, 150));
    capture->stop();
    capture->waitForSegmentWrites();
    // The silent first buffer and the onset are the pre-roll; 139 buffers more
    // reach 288,000. The next buffer opens a new segment with only itself
    // as pre-roll.
    EXPECT_EQ(segmentLengths(), (std::vector<std::size_t>{2 * 2048 + 139 * 2048, 10 * 2048}));
}

// Length counts the closing quiet buffer too: two buffers are 4,096 samples, under the 5,600
// minimum, and three are 6,144. The last case is long enough at 8,192 and fails on its peak alone.
TEST_F(LiveCaptureTest, ShortOrQuietSegmentsAreDropped) {
    struct Case {
        const char* name;
        std::vector<float> audio;
        std::vector<std::size_t> kept;
    };
    // The first buffer, delivered inside start, is the onset.
    const Case cases[] = {
        {"0.256 s", buffers({0.01f, 0.0f}), {}},
        {"0.384 s", buffers({0.01f, 0.01f, 0.0f}), {3 * 2048}},
        {"peak under 0.004", buffers({0.0016f, 0.0016f, 0.0016f, 0.0f}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex_);
            segments_.clear();
        }
        // A new source is needed because the one from SetUp begins with a silent buffer, which
        // would lengthen the pre-roll and so the segment.
        source_ = std::make_shared<BufferCaptureSource>(AudioFormat::monoFloat(16000));
        source_->append(c.audio);
        auto capture = makeCapture(0.1);  // one quiet buffer closes
        capture->start(std::nullopt, 1.0);
        play(*capture, {});
        EXPECT_EQ(segmentLengths(), c.kept);
        capture->stop();
    }
}

TEST_F(LiveCaptureTest, NearThresholdBufferResetsSilenceButOpensNothing) {
    auto capture = makeCapture();
    capture->start(std::nullopt, 1.0);
    play(*capture, buffers({0.0012f}, 3));  // between 0.7 T and T while listening
    EXPECT_FALSE(capture->isSpeaking());
    play(*capture, buffers({0.01f}));
    play(*capture, buffers({0.0f}, 6));
    play(*capture, buffers({0.0012f}));     // resets the silence count
    // Six quiet buffers are 12,288 samples, short of 13,600. Without the reset the count would run
    // on from the six before and close the segment here.
    play(*capture, buffers({0.0f}, 6));
    EXPECT_TRUE(capture->isSpeaking());
    play(*capture, buffers({0.0f}));
    EXPECT_FALSE(capture->isSpeaking());
}

TEST_F(LiveCaptureTest, StopDeliversAnOpenSegmentAndSendsALastZeroLevel) {
    auto capture = makeCapture();
    std::vector<float> levels;
    capture->setOnLevel([&](float level) { levels.push_back(level); });
    capture->start(std::nullopt, 1.0);
    play(*capture, buffers({0.01f}, 3));
    capture->stop();
    capture->waitForSegmentWrites();
    EXPECT_EQ(segmentLengths(), (std::vector<std::size_t>{4 * 2048}));
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back(), 0.0f);
    // Levels are throttled: the clock did not move, so one report plus the zero.
    EXPECT_EQ(levels.size(), 2u);

    // The first run used up the queue, so the second start needs a buffer of its own.
    source_->append(buffers({0.0f}));
    capture->start(std::nullopt, 1.0);
    play(*capture, buffers({0.0f}, 2));
    capture->stop();  // listening: nothing
    capture->waitForSegmentWrites();
    EXPECT_EQ(segmentLengths().size(), 1u);
    capture->stop();  // stopped: nothing at all
}

TEST_F(LiveCaptureTest, SegmentsArriveInTheOrderTheyClosed) {
    auto capture = makeCapture(0.1);
    capture->start(std::nullopt, 1.0);
    source_->append(buffers({0.01f, 0.01f, 0.0f}));
    source_->append(buffers({0.01f, 0.01f, 0.01f, 0.0f}));
    // All three segments close within one feed. The first has the silent start buffer as extra
    // pre-roll, giving four buffers; the later ones begin at their own onset, giving four and
    // five.
    source_->append(buffers({0.01f, 0.01f, 0.01f, 0.01f, 0.0f}));
    source_->feedAll();
    capture->waitForSegmentWrites();
    EXPECT_EQ(segmentLengths(), (std::vector<std::size_t>{4 * 2048, 4 * 2048, 5 * 2048}));
}

TEST_F(LiveCaptureTest, StartFailures) {
    {
        source_->setAccess(platform::audio::CaptureAccess::denied);
        auto capture = makeCapture();
        try {
            capture->start(std::nullopt, 1.0);
            FAIL();
        } catch (const LiveCaptureError& error) {
            EXPECT_STREQ(error.what(), "Microphone access is off.");
        }
        // The blocks share one source, so access is restored for the next.
        source_->setAccess(platform::audio::CaptureAccess::granted);
    }
    {
        source_->failNextStart("device busy");
        source_->setDescription("Desk Microphone");
        auto capture = makeCapture();
        try {
            capture->start(std::nullopt, 1.0);
            FAIL();
        } catch (const LiveCaptureError& error) {
            EXPECT_EQ(error.code(), LiveCaptureError::Code::captureFailed);
            EXPECT_STREQ(error.what(), "Could not record from \"Desk Microphone\": device busy.");
        }
        EXPECT_FALSE(capture->isRunning());
        // Nothing was appended in this test, so this start relies on the failed ones having left
        // SetUp's buffer queued.
        capture->start(std::nullopt, 1.0);  // a later start works
        EXPECT_TRUE(capture->isRunning());
        capture->stop();
    }
    {
        // Kept last because the missing format is not put back.
        source_->setFormat(std::nullopt);
        auto capture = makeCapture();
        EXPECT_THROW(capture->start(std::nullopt, 1.0), LiveCaptureError);
    }
}

}  // namespace
