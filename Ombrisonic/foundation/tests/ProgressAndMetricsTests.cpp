/*
 * Checks progress streaming, the text and JSON forms of the metrics, edit distance, and the
 * encoder-frame and punctuation helpers against literal values. In the progress tests one thread
 * both sends and receives: values wait in the stream while the emitter reports, and are read after
 * finish() or fail() has ended it. The other tests call stateless helpers or build a value in
 * place, so they depend on no order.
 */
#include "ombrisonic/foundation/ASRConstants.h"
#include "ombrisonic/foundation/ASRPerformanceMetrics.h"
#include "ombrisonic/foundation/ProgressEmitter.h"
#include "ombrisonic/foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace ombrisonic {
namespace {

// Stops at the first empty result from receive(), which comes after finish(); call it on an ended
// stream. An error set by fail() passes out of here as an exception.
std::vector<double> drain(ProgressEmitter::Stream& stream) {
    std::vector<double> values;
    while (auto value = stream.receive()) values.push_back(*value);
    return values;
}

TEST(ProgressEmitterTest, ConsumerSeesZeroReportsAndOne) {
    ProgressEmitter emitter;
    auto stream = emitter.startStream();
    EXPECT_EQ(emitter.startStream(), stream);  // the same stream, 0.0 sent once
    EXPECT_TRUE(emitter.isActive());
    emitter.report(0.25);
    emitter.report(1.7);
    // Out-of-range reports are clamped, not dropped: 1.7 arrives as 1.0 and -0.2 as 0.0. Progress
    // may therefore go backwards; the last 1.0 comes from finish() itself.
    emitter.report(-0.2);
    emitter.finish();
    EXPECT_FALSE(emitter.isActive());
    EXPECT_EQ(drain(*stream), (std::vector<double>{0.0, 0.25, 1.0, 0.0, 1.0}));

    emitter.report(0.5);  // inactive: nothing
    emitter.finish();     // inactive: nothing
    auto next = emitter.startStream();
    // An ended stream is not reused, and the 0.5 reported in between must not turn up in the new
    // one.
    EXPECT_NE(next, stream);
    emitter.finish();
    EXPECT_EQ(drain(*next), (std::vector<double>{0.0, 1.0}));
}

TEST(ProgressEmitterTest, FailEndsTheStreamWithTheError) {
    ProgressEmitter emitter;
    auto stream = emitter.startStream();
    emitter.report(0.5);
    emitter.fail(std::make_exception_ptr(std::runtime_error("decoder failed")));
    EXPECT_FALSE(emitter.isActive());
    // Values sent before the failure are still delivered, in order; the error is thrown only once
    // they are used up.
    EXPECT_EQ(stream->receive(), 0.0);
    EXPECT_EQ(stream->receive(), 0.5);
    EXPECT_THROW(stream->receive(), std::runtime_error);
    emitter.fail(nullptr);  // nothing to end: harmless
    EXPECT_FALSE(emitter.isActive());
}

TEST(ASRPerformanceMetricsTest, SummaryLines) {
    // 0.0125 prints as 0.013 because its double lies just above the tie, while 37.55F lies just
    // below and prints as 37.5.
    ASRPerformanceMetrics metrics{0.0125, 1.5, 0.25, 2.0, 37.55F, 512.0F, std::nullopt};
    EXPECT_EQ(metrics.summary(),
              "Performance Metrics:\n- Preprocessor: 0.013s\n- Encoder: 1.500s\n- Decoder: 0.250s\n"
              "- Total: 2.000s\n- RTFx: 37.5x real-time\n- Peak Memory: 512.0 MB\n- GPU Utilization: N/A");
    metrics.gpuUtilization = 12.5F;
    EXPECT_TRUE(metrics.summary().ends_with("\n- GPU Utilization: 12.5%"));
}

TEST(ASRPerformanceMetricsTest, JsonRoundTripAndRequiredKeys) {
    // Each number here is exact in binary, so the round trip can be compared with == and no
    // tolerance.
    const ASRPerformanceMetrics withGpu{0.5, 1.25, 0.75, 2.5, 30.0F, 100.5F, 42.0F};
    EXPECT_EQ(ASRPerformanceMetrics::fromJson(withGpu.toJson()), withGpu);
    const ASRPerformanceMetrics withoutGpu{0.5, 1.25, 0.75, 2.5, 30.0F, 100.5F, std::nullopt};
    // A missing GPU value leaves its key out altogether instead of writing null.
    EXPECT_EQ(withoutGpu.toJson().find("gpuUtilization"), std::string::npos);
    EXPECT_EQ(ASRPerformanceMetrics::fromJson(withoutGpu.toJson()), withoutGpu);

    // Unknown keys are ignored, whole numbers are accepted for the fractional fields, and
    // gpuUtilization may be absent.
    const std::string extraKey = R"({"preprocessorTime":1,"encoderTime":2,"decoderTime":3,)"
                                 R"("totalProcessingTime":6,"rtfx":4,"peakMemoryMB":5,"other":true})";
    EXPECT_EQ(ASRPerformanceMetrics::fromJson(extraKey).totalProcessingTime, 6.0);
    // A missing required key, text that is no JSON and a JSON array all end in the same exception
    // type.
    EXPECT_THROW(ASRPerformanceMetrics::fromJson(R"({"preprocessorTime":1})"), std::invalid_argument);
    EXPECT_THROW(ASRPerformanceMetrics::fromJson("not json"), std::invalid_argument);
    EXPECT_THROW(ASRPerformanceMetrics::fromJson("[1,2]"), std::invalid_argument);
}

TEST(StringUtilsTest, LevenshteinOverCharactersAndLists) {
    struct Case {
        const char* first;
        const char* second;
        std::size_t distance;
    };
    const Case cases[] = {
        {"book", "back", 2},
        {"", "abc", 3},
        {"abc", "", 3},
        {"same", "same", 0},
        {"kitten", "sitting", 3},
        {"caf\xC3\xA9", "cafe\xCC\x81", 0},          // precomposed and decomposed é are one character
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "", 1},  // a thumbs-up with skin tone is one character
        {"na\xC3\xAFve", "naive", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::levenshteinDistance(c.first, c.second), c.distance) << c.first << " / " << c.second;
    }
    // The list form counts whole elements: dropping the 2 is one edit.
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<int>{1, 2, 3}, std::vector<int>{1, 3}), 1U);
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<std::string>{"a", "b"}, std::vector<std::string>{}), 2U);
}

TEST(ASRConstantsTest, EncoderFramesAndMinimumSamples) {
    // Frames round up, so a started frame counts: 240000 / 1280 = 187.5 gives 188, and 1281
    // samples already need two.
    const std::pair<std::int64_t, int> frames[] = {{0, 0}, {1, 1}, {1280, 1}, {1281, 2}, {240000, 188}};
    for (const auto& [samples, expected] : frames) {
        EXPECT_EQ(ASRConstants::calculateEncoderFrames(samples), expected) << samples;
    }
    // The minimum is 0.3 seconds at the given rate: 16000 * 0.3 = 4800.
    EXPECT_EQ(ASRConstants::minimumRequiredSamples(16000), 4800);
    EXPECT_EQ(ASRConstants::minimumRequiredSamples(44100), 13230);
    EXPECT_EQ(ASRConstants::samplesPerEncoderFrame, ASRConstants::melHopSize * ASRConstants::encoderSubsampling);
}

TEST(ASRConstantsTest, PunctuationTokenIdsDropOneLeadingMark) {
    const std::map<int, std::string> vocabulary{
        {5, "\xE2\x96\x81."},                 // boundary mark and a full stop
        {6, " ?"},                            // a space and a question mark
        {7, "\xEF\xBC\x81"},                  // full-width exclamation mark
        {8, ".."},                            // two full stops
        {9, "a."},                            // a letter and a full stop
        {10, "\xE2\x96\x81\xE2\x96\x81."},    // two boundary marks
        {11, "\xE3\x80\x82"},                 // ideographic full stop
        {12, "  !"},                          // two spaces
    };
    // One leading boundary mark or space is dropped and the rest must be exactly one punctuation
    // mark, so 8, 9, 10 and 12 fall out.
    EXPECT_EQ(ASRConstants::punctuationTokenIds(vocabulary), (std::set<int>{5, 6, 7, 11}));
}

}  // namespace
}  // namespace ombrisonic
