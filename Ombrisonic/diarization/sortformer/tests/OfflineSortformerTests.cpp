/*
 * Runs the offline diarizer and its models on a fixture model with generated voices whose turns
 * are known. Turns and timelines are both turned into segment lists, so that they can be compared
 * edge by edge or through the diarization error rate. Where exact probabilities matter,
 * wholeMelPredictions repeats the windowing over the mel of the whole recording and serves as the
 * expected result. The diarizer has to be initialized with models before it can process audio, and
 * the models keep input arrays that are refilled on each run.
 */
#include "ombrisonic/diarization/DiarizationDER.h"
#include "ombrisonic/diarization/sortformer/OfflineSortformerDiarizer.h"
#include "ombrisonic/diarization/sortformer/SortformerConfig.h"
#include "ombrisonic/diarization/sortformer/SortformerFeatureLoader.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/Environment.h"

#include "AudioTestSignals.h"
#include "DiarizationVoices.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

using ombrisonic::DERSpeakerSegment;
using ombrisonic::DiarizationDER;
using ombrisonic::DiarizerTimeline;
using ombrisonic::DiarizerTimelineConfig;
using ombrisonic::OfflineSortformerConfig;
using ombrisonic::OfflineSortformerDiarizer;
using ombrisonic::OfflineSortformerModels;
using ombrisonic::SortformerError;
namespace ml = platform::ml;

constexpr std::int64_t kFrameSamples = 1280;  // one 80 ms output frame

std::filesystem::path offlineModelPath() {
    return tvtest::fixturePath("diarization/streaming/v3/fp16/SortformerOffline_v2.1.onnx");
}

// The model file is the same whatever the config says, so a test can change a setting such as the
// overlap without needing another model.
OfflineSortformerModels fixtureModels(OfflineSortformerConfig config = OfflineSortformerConfig::offlineV2_1()) {
    return OfflineSortformerModels::load(config, offlineModelPath(), ml::ComputeUnits::cpuOnly);
}

// Takes finalized segments only, grouped by slot and not in time order. The slot labels need not
// equal the voice labels, since the error rate is computed over a mapping between the two.
std::vector<DERSpeakerSegment> hypothesis(const DiarizerTimeline& timeline) {
    std::vector<DERSpeakerSegment> segments;
    for (const auto& [index, speaker] : timeline.speakers()) {
        for (const auto& segment : speaker->finalizedSegments()) {
            segments.push_back({"slot" + std::to_string(index), segment.startTime(), segment.endTime()});
        }
    }
    return segments;
}

std::vector<DERSpeakerSegment> reference(const std::vector<dltest::VoiceTurn>& turns) {
    std::vector<DERSpeakerSegment> segments;
    for (const auto& turn : turns) {
        segments.push_back({turn.label(), static_cast<double>(turn.start) / 16000.0,
                            static_cast<double>(turn.end) / 16000.0});
    }
    return segments;
}

// Every reference turn has one hypothesis segment of one slot within a frame of it,
// and each voice keeps its slot for the whole recording.
void expectTurnsWithinOneFrame(const DiarizerTimeline& timeline, const std::vector<dltest::VoiceTurn>& turns) {
    std::map<int, std::string> slotOfVoice;
    const auto hyp = hypothesis(timeline);
    // Equal counts rule out extra segments, which the search below would not notice, as it only
    // looks for a match to each turn.
    ASSERT_EQ(hyp.size(), turns.size());
    for (const auto& turn : turns) {
        const double start = static_cast<double>(turn.start) / 16000.0;
        const double end = static_cast<double>(turn.end) / 16000.0;
        const auto match = std::find_if(hyp.begin(), hyp.end(), [&](const DERSpeakerSegment& s) {
            // One frame is 0.08 s; the extra millisecond absorbs rounding in the times.
            return std::abs(s.start - start) <= 0.081 && std::abs(s.end - end) <= 0.081;
        });
        ASSERT_NE(match, hyp.end()) << "turn at " << start;
        // emplace leaves an existing entry alone, so the first turn of a voice fixes its slot and
        // later turns are compared with that one.
        const auto [slot, inserted] = slotOfVoice.emplace(turn.voice, match->speaker);
        EXPECT_EQ(slot->second, match->speaker) << "voice " << turn.voice << " changed slot at " << start;
    }
}

TEST(OfflineSortformerModels, RunOfflineFillsAndClearsTheWindow) {
    auto models = fixtureModels();
    // A reference to the models' own input array, so it shows what each of the runs below has
    // written.
    const auto& mel = *models.melArray;
    // The full window comes first on purpose of the order: its 1.5 values would show up in the
    // short run if the array were not cleared.
    std::vector<float> full(3072 * 128, 1.5F);
    auto preds = models.runOffline(full, 5000);  // more than a window: only one window copied
    // 3072 mel frames at 8 per output frame give 384 frames, each with 4 speakers.
    EXPECT_EQ(preds.size(), 384U * 4U);
    EXPECT_EQ(models.melLengthArray->data<std::int32_t>()[0], 3072);
    EXPECT_FLOAT_EQ(static_cast<float>(mel.value({0, 127, 3071})), 1.5F);

    std::vector<float> shortWindow(10 * 128);
    for (std::size_t i = 0; i < shortWindow.size(); ++i) shortWindow[i] = static_cast<float>(i);
    preds = models.runOffline(shortWindow, 10);
    EXPECT_EQ(models.melLengthArray->data<std::int32_t>()[0], 10);
    // The input is stored frame by frame and the array feature by feature: feature 3 of frame 2 is
    // input value 2 × 128 + 3 = 259.
    EXPECT_FLOAT_EQ(static_cast<float>(mel.value({0, 3, 2})), static_cast<float>(2 * 128 + 3));  // transposed
    EXPECT_FLOAT_EQ(static_cast<float>(mel.value({0, 3, 10})), 0.0F);  // no leftover of the full window
    EXPECT_FLOAT_EQ(static_cast<float>(mel.value({0, 127, 3071})), 0.0F);

    // A length of zero is a valid call, unlike the negative length in the next test.
    preds = models.runOffline({}, 0);
    EXPECT_EQ(models.melLengthArray->data<std::int32_t>()[0], 0);
    EXPECT_TRUE(std::all_of(preds.begin(), preds.end(), [](float p) { return p == 0.0F; }));
}

TEST(OfflineSortformerModels, RefusesBrokenCalls) {
    auto models = fixtureModels();
    EXPECT_THROW(models.runOffline({}, -1), SortformerError);
    // 383 values, one short of three full mel frames.
    const std::vector<float> tooFew(128 * 3 - 1);
    EXPECT_THROW(models.runOffline(tooFew, 3), SortformerError);

    // This model loads without error; the lacking output is noticed only when it runs, so the
    // throw is expected from runOffline and not from load.
    auto faulty = OfflineSortformerModels::load(OfflineSortformerConfig::offlineV2_1(),
                                                tvtest::fixturePath("diarization/streaming/SortformerOffline_no_preds.onnx"),
                                                ml::ComputeUnits::cpuOnly);
    try {
        faulty.runOffline({}, 0);
        FAIL() << "no speaker_preds must fail";
    } catch (const SortformerError& error) {
        EXPECT_STREQ(error.what(), "Inference failed: Missing speaker_preds");
    }
}

TEST(OfflineSortformerDiarizer, StateAndConfiguration) {
    // The steps follow the life of one diarizer: before initialize, after a refused initialize,
    // and after a successful one.
    OfflineSortformerDiarizer diarizer;
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_THROW(diarizer.processComplete(std::vector<float>{}), SortformerError);
    EXPECT_EQ(diarizer.timelineConfig().numSpeakers, 4);
    EXPECT_FLOAT_EQ(diarizer.timelineConfig().frameDurationSeconds, 0.08F);

    // A timeline for 2 speakers cannot hold the 4 that the model gives, so the constructor already
    // refuses it.
    EXPECT_THROW(OfflineSortformerDiarizer(OfflineSortformerConfig::offlineV2_1(),
                                           DiarizerTimelineConfig::defaultConfig(2, 0.08F)),
                 SortformerError);
    OfflineSortformerConfig otherGeometry;
    // Only the window size differs from the diarizer's config. The refused models must not be
    // kept, which is why isAvailable is checked again afterwards.
    otherGeometry.windowOutputFrames = 100;
    EXPECT_THROW(diarizer.initialize(OfflineSortformerModels(otherGeometry, fixtureModels().mainModel, 0.0)),
                 SortformerError);
    EXPECT_FALSE(diarizer.isAvailable());

    diarizer.initialize(fixtureModels());
    EXPECT_TRUE(diarizer.isAvailable());
    // Capturing starts after initialize, so the empty log speaks for processComplete alone: with
    // no audio there is no window and no summary line.
    dltest::LogCapture log;
    const auto empty = diarizer.processComplete(std::vector<float>{});
    EXPECT_EQ(empty->numFrames(), 0);
    EXPECT_TRUE(log.records().empty());
}

TEST(OfflineSortformerDiarizer, WindowCounts) {
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(fixtureModels());
    struct Case {
        std::int64_t samples;
        std::int64_t frames;
        const char* line;
    };
    // Windows of 384 output frames overlap by 100, so they start 284 frames apart. For 751 frames
    // the starts are 0, 284 and 568, and the third window reaches the end. Frames in an overlap
    // count once, so the total is not 3 × 384.
    const Case cases[]{{160000, 126, "Offline diarization: 1 window(s), 126 frames"},
                       {960000, 751, "Offline diarization: 3 window(s), 751 frames"},
                       // 3072 mel frames exactly: a second window of 800 frames follows.
                       {3071 * 160 - 112, 384, "Offline diarization: 2 window(s), 384 frames"}};
    for (const auto& c : cases) {
        dltest::LogCapture log;
        const auto timeline = diarizer.processComplete(std::vector<float>(static_cast<std::size_t>(c.samples), 0.0F));
        EXPECT_EQ(timeline->numFinalizedFrames(), c.frames);
        const auto records = log.records();
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.message == c.line; }))
            << c.line;
    }
}

// Three voices over three minutes: later windows hear another voice first, so
// only the overlap alignment keeps each voice in one slot.
TEST(OfflineSortformerDiarizer, KnownAnswerThreeVoices) {
    const std::int64_t total = 180 * 16000;
    // The lengths are whole output frames, which puts the edges of the turns on the 80 ms grid.
    const auto turns = dltest::alternatingTurns({0, 1, 2}, 40 * kFrameSamples, 10 * kFrameSamples, total);
    const auto samples = dltest::voiceRecording(turns, total);
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(fixtureModels());
    const auto timeline = diarizer.processComplete(samples);
    expectTurnsWithinOneFrame(*timeline, turns);
    const auto score = DiarizationDER::compute(reference(turns), hypothesis(*timeline), 0.01, 0.1);
    // An error of exactly zero needs one consistent mapping of slots to voices over all windows,
    // so a swap in any later window would show here.
    EXPECT_DOUBLE_EQ(score.der, 0.0);

    // Without overlap the windows are never aligned: a voice changes slot.
    OfflineSortformerConfig noOverlap = OfflineSortformerConfig::offlineV2_1();
    // A negative overlap counts as none, as in the clamp of wholeMelPredictions. The diarizer and
    // the models get the same config, because a model set with another window size is refused.
    noOverlap.overlapOutputFrames = -3;
    OfflineSortformerDiarizer unaligned(noOverlap);
    unaligned.initialize(fixtureModels(noOverlap));
    const auto score2 =
        DiarizationDER::compute(reference(turns), hypothesis(*unaligned.processComplete(samples)), 0.01, 0.1);
    // The samples are the same as above, so the higher error comes from the lack of overlap. This
    // shows that the recording really puts the alignment to the test.
    EXPECT_GT(score2.der, 0.1);
}

TEST(OfflineSortformerDiarizer, ResamplesOtherRates) {
    const auto turns = dltest::alternatingTurns({1, 0}, 40 * kFrameSamples, 10 * kFrameSamples, 20 * 16000);
    const auto samples = dltest::voiceRecording(turns, 20 * 16000);
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(fixtureModels());
    const auto same = diarizer.processComplete(samples, 16000.0);
    // Leaving out the rate must give as many frames as stating 16 kHz.
    EXPECT_EQ(same->numFrames(), diarizer.processComplete(samples)->numFrames());
    // 32 kHz input: every other sample repeated, the same recording at twice the rate.
    std::vector<float> doubled;
    for (const float s : samples) {
        doubled.push_back(s);
        doubled.push_back(s);
    }
    const auto resampled = diarizer.processComplete(doubled, 32000.0);
    // Resampling may change the length by a few samples, which can add or remove one frame at the
    // end.
    EXPECT_NEAR(static_cast<double>(resampled->numFrames()), static_cast<double>(same->numFrames()), 1.0);
    // The bound is above zero because the resampled signal is not sample for sample the one that
    // was doubled.
    EXPECT_LT(DiarizationDER::compute(reference(turns), hypothesis(*resampled), 0.01, 0.2).der, 0.05);
}

// Three voices with a little noise over a minute (three windows), so every
// window edge cuts through sound.
std::vector<float> noisyVoices() {
    const std::int64_t total = 60 * 16000;
    auto samples = dltest::voiceRecording(
        dltest::alternatingTurns({0, 1, 2}, 40 * kFrameSamples, 10 * kFrameSamples, total), total);
    // The fixed seed gives the same noise on each run. The generator relies on unsigned 32-bit
    // wrap-around, which C++ defines.
    std::uint32_t state = 7;
    for (auto& s : samples) {
        state = state * 1664525U + 1013904223U;
        // The upper 24 bits divided by 2^24 lie in [0, 1), so the noise stays between -0.005 and
        // 0.005. A float holds 24 bits exactly.
        s += 0.01F * (static_cast<float>(state >> 8) / 16777216.0F - 0.5F);
    }
    return samples;
}

// The probabilities of the whole recording's mel features cut into windows,
// each window's speakers matched to the frames already placed over the
// overlap: the diarizer's result when it held the whole mel at once.
std::vector<float> wholeMelPredictions(const std::vector<float>& samples) {
    const auto config = OfflineSortformerConfig::offlineV2_1();
    auto models = fixtureModels(config);
    ombrisonic::AudioMelSpectrogram melSpectrogram(ombrisonic::sortformerMelOptions());
    const auto features = melSpectrogram.computeFlat(
        samples, 0.0F, ombrisonic::AudioMelSpectrogram::PaddingMode::center, std::nullopt);
    const std::int64_t M = features.melLength;
    const std::int64_t W = config.windowOutputFrames;
    const std::int64_t S = config.subsamplingFactor;
    const std::int64_t F = config.melFeatures;
    const std::int64_t K = config.numSpeakers;
    // Held between 0 and W - 1, so each step moves on by at least one output frame and the loop
    // ends. With W = 384 and 100 frames of overlap, a step is 284 × 8 = 2272 mel frames.
    const std::int64_t overlap = std::max<std::int64_t>(std::min(W - 1, config.overlapOutputFrames), 0);
    // Rounds up, so a partly filled output frame still counts: 6001 mel frames give 6008 / 8 =
    // 751.
    const std::int64_t T = (M + S - 1) / S;
    std::vector<float> acc(static_cast<std::size_t>(T * K), 0.0F);
    std::vector<bool> filled(static_cast<std::size_t>(T), false);
    for (std::int64_t start = 0, window = 0; start < M; start += (W - overlap) * S, ++window) {
        const std::int64_t valid = std::min(M - start, config.windowMelFrames());
        const auto preds = models.runOffline(
            std::span(features.mel).subspan(static_cast<std::size_t>(start * F), static_cast<std::size_t>(valid * F)),
            valid);
        const std::int64_t validOut = std::min((valid + S - 1) / S, W);
        // Exact, because start grows by multiples of S.
        const std::int64_t outStart = start / S;
        std::vector<std::int64_t> perm(static_cast<std::size_t>(K));
        for (std::int64_t k = 0; k < K; ++k) perm[static_cast<std::size_t>(k)] = k;
        // The frames that both the placed result and this window cover. The window can be shorter
        // than the overlap, so the overlap alone would read past its valid frames.
        const std::int64_t n = std::min({overlap, validOut, T - outStart});
        // The first window has nothing to be matched to and keeps the identity order, which sets
        // the slots for the whole recording.
        if (window > 0 && n > 0) {
            perm = OfflineSortformerDiarizer::bestSpeakerPermutation(
                std::span(acc).subspan(static_cast<std::size_t>(outStart * K), static_cast<std::size_t>(n * K)),
                std::span(preds).first(static_cast<std::size_t>(n * K)), n, K);
        }
        for (std::int64_t i = 0; i < validOut && outStart + i < T; ++i) {
            const auto t = static_cast<std::size_t>(outStart + i);
            for (std::int64_t k = 0; k < K; ++k) {
                // perm[k] is the slot for the window's speaker k. With perm {1, 0, 2, 3}, the
                // window's speaker 0 is written to slot 1.
                auto& slot = acc[t * static_cast<std::size_t>(K) + static_cast<std::size_t>(perm[static_cast<std::size_t>(k)])];
                const float p = preds[static_cast<std::size_t>(i * K + k)];
                // A frame that is already placed becomes the mean of the old and new value: 0.8
                // and 0.6 give 0.7.
                slot = filled[t] ? (slot + p) * 0.5F : p;
            }
            // Set only after all K speakers are written. Set inside the inner loop, it would make
            // speakers 1 and up of a new frame average with the initial zero.
            filled[t] = true;
        }
        // Only a window that is not full ends the loop. After an exactly full last window one more
        // follows, and it averages the overlap again, so stopping earlier would change the
        // probabilities.
        if (M - start < config.windowMelFrames()) break;
    }
    // The probabilities pass through a timeline with the diarizer's default settings, so that both
    // sides of the comparison are read from finalizedPredictions.
    DiarizerTimeline timeline(OfflineSortformerDiarizer().timelineConfig());
    timeline.rebuild(acc, {}, false, true);
    return timeline.finalizedPredictions();
}

// Hands out samples like an array and keeps the longest read.
class ReadCountingSource final : public ombrisonic::AudioSampleSource {
public:
    explicit ReadCountingSource(std::vector<float> samples) : samples_(std::move(samples)) {}
    std::int64_t sampleCount() const override { return static_cast<std::int64_t>(samples_.size()); }
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override {
        longestRead = std::max(longestRead.load(), count);
        // A read past the end is cut off at the last sample, and the rest of the destination is
        // left as it was.
        const auto to = std::min(offset + count, sampleCount());
        for (auto i = offset; i < to; ++i) destination[i - offset] = samples_[static_cast<std::size_t>(i)];
    }
    // Mutable because copySamples is const, and atomic so that reads from several threads cause no
    // data race.
    mutable std::atomic<std::int64_t> longestRead{0};

private:
    std::vector<float> samples_;
};

// The probabilities of whole-recording mel features cut into windows, bit for
// bit, whether the samples come as one array or are read a window at a time.
TEST(OfflineSortformerDiarizer, WindowedReadingKeepsEveryProbability) {
    const auto samples = noisyVoices();
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(fixtureModels());
    const auto fromArray = diarizer.processComplete(samples);
    EXPECT_EQ(fromArray->numFinalizedFrames(), 751);
    EXPECT_EQ(fromArray->finalizedPredictions(), wholeMelPredictions(samples));

    const ReadCountingSource source(samples);
    const auto fromSource = diarizer.processComplete(source);
    EXPECT_EQ(fromSource->finalizedPredictions(), fromArray->finalizedPredictions());
    // No read reaches past one window of samples (3072 mel frames of 160).
    EXPECT_GT(source.longestRead.load(), 0);
    // The limit is 492032 samples and the recording has 960000, so reading it in one piece would
    // fail here.
    EXPECT_LE(source.longestRead.load(), 3072 * 160 + 512);
}

// A file is read from disk a window at a time, never decoded into one array,
// and gives the probabilities of its fully decoded samples bit for bit: a
// 16 kHz PCM file read in place and a 44.1 kHz one converted first. No
// temporary file is left behind.
TEST(OfflineSortformerDiarizer, FilesGiveTheProbabilitiesOfTheirDecodedSamples) {
    const tvtest::ScratchDir scratch;
    const auto runtime = scratch.path() / "runtime";
    std::filesystem::create_directories(runtime);
    // Points the runtime directory at a new, empty one, so that a temporary file left there is
    // found by the is_empty check. It stays in force until the test ends and so covers both rates.
    const ombrisonic::ScopedEnvironment environment{{"XDG_RUNTIME_DIR", runtime.string()}};
    const auto samples = noisyVoices();
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(fixtureModels());
    const ombrisonic::AudioConverter upsampler(44100.0, ombrisonic::AudioConverter::ResamplerQuality::balanced, false);
    for (const std::uint32_t rate : {16000U, 44100U}) {
        const auto path = scratch.path() / ("voices" + std::to_string(rate) + ".wav");
        // Both files carry the same voices: the 16 kHz one directly, the 44.1 kHz one upsampled
        // first.
        audiotest::writeWav(path, rate, {rate == 16000U ? samples : upsampler.resample(samples, 16000.0)});
        const auto fromFile = diarizer.processComplete(path);
        // The comparison is exact, so this decoding has to give the very samples that the diarizer
        // gets from the file.
        const auto decoded = ombrisonic::AudioConverter(16000.0, ombrisonic::AudioConverter::ResamplerQuality::balanced,
                                                        false)
                                 .resampleAudioFile(path);
        EXPECT_EQ(fromFile->finalizedPredictions(), diarizer.processComplete(decoded)->finalizedPredictions()) << rate;
        // Two empty results would also compare equal; a minute of audio gives about 750 frames.
        EXPECT_GT(fromFile->numFinalizedFrames(), 700) << rate;
        EXPECT_TRUE(std::filesystem::is_empty(runtime)) << rate;
    }
}

}  // namespace
