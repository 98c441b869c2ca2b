/*
 * Covers the stages beneath the manager: loading and downloading the models, decoding segmentation
 * output into local speakers, extracting embeddings, and validating audio and embeddings. The
 * download tests publish fixture models to a test hub and count its requests. The processor and
 * extractor tests use fixture models whose answers to synthetic voices are known, so exact frames
 * and embedding values can be checked.
 */
#include "ombrisonic/diarization/DiarizerModels.h"
#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/diarization/EmbeddingExtractor.h"
#include "ombrisonic/diarization/SegmentationProcessor.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"
#include "ombrisonic/foundation/Repo.h"

#include "DiarizationVoices.h"
#include "HubFixture.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ombrisonic::AudioValidation;
using ombrisonic::DiarizerError;
using ombrisonic::DiarizerModels;
using ombrisonic::EmbeddingExtractor;
using ombrisonic::SegmentationProcessor;
namespace ml = platform::ml;

std::filesystem::path diarizationFixture(const std::string& name) {
    return tvtest::fixturePath("diarization/" + name);
}

DiarizerModels fixtureModels() {
    return DiarizerModels::load(diarizationFixture("pyannote_segmentation.onnx"),
                                diarizationFixture("wespeaker_v2.onnx"));
}

// Returns the DiarizerError thrown by the call, so that a test can look at its kind. Exceptions of
// other types pass through. If nothing is thrown, the failure is recorded and notInitialized
// serves only as a return value.
template <typename F>
DiarizerError diarizerErrorOf(F&& call) {
    try {
        call();
    } catch (const DiarizerError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a DiarizerError";
    return DiarizerError::notInitialized();
}

TEST(DiarizerModels, DefaultConfigurationFollowsCI) {
    {
        const ombrisonic::ScopedEnvironment env{{"CI", ""}};
        const auto config = DiarizerModels::defaultConfiguration();
        EXPECT_EQ(config.computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
        EXPECT_TRUE(config.allowLowPrecisionAccumulationOnGPU);
    }
    const ombrisonic::ScopedEnvironment none{{"HOME", "/nowhere"}};
    // Without CI in the environment, the default is all compute units.
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, ml::ComputeUnits::all);
    EXPECT_EQ(DiarizerModels::requiredModelNames(),
              (std::vector<std::string>{"pyannote_segmentation.onnx", "wespeaker_v2.onnx"}));
}

TEST(DiarizerModels, LocalModelsLoadOrFailUnchanged) {
    const auto models = fixtureModels();
    EXPECT_TRUE(models.segmentationModel);
    EXPECT_TRUE(models.embeddingModel);
    EXPECT_GE(models.compilationDuration, 0.0);
    // A missing local file surfaces as the model library's own error, not wrapped in a
    // DiarizerError.
    EXPECT_THROW(DiarizerModels::load(diarizationFixture("missing.onnx"), diarizationFixture("wespeaker_v2.onnx")),
                 ml::ModelError);
}

// Gives the download tests their own suite name on top of the shared hub fixture, which supplies
// publish, models and fileRequests.
class DiarizerModelsDownload : public dltest::HubTest {};

TEST_F(DiarizerModelsDownload, FetchesBothModelsIntoTheRepositoryFolder) {
    const auto repo = ombrisonic::Repo::diarizer;
    // The hub has to hold the files under the repository's own path and revision before the
    // download asks for them.
    publish(repo.remotePath(), repo.revision(),
            {{"pyannote_segmentation.onnx", dltest::readFile(diarizationFixture("pyannote_segmentation.onnx"))},
             {"wespeaker_v2.onnx", dltest::readFile(diarizationFixture("wespeaker_v2.onnx"))}});
    const auto folder = models / "speaker-diarization";
    const auto loaded = DiarizerModels::download(folder);
    EXPECT_TRUE(std::filesystem::exists(folder / "wespeaker_v2.onnx"));
    EXPECT_GT(loaded.compilationDuration, 0.0);
    EXPECT_EQ(loaded.segmentationModel->modelDescription().outputNames, std::vector<std::string>{"segments"});
    // A second load reuses the cache.
    const auto requests = fileRequests();
    DiarizerModels::load(folder);
    // An equal count proves that the second load took both models from the folder.
    EXPECT_EQ(fileRequests(), requests);
}

TEST_F(DiarizerModelsDownload, ACorruptModelIsDeletedAndFetchedAgain) {
    const auto repo = ombrisonic::Repo::diarizer;
    publish(repo.remotePath(), repo.revision(),
            {{"pyannote_segmentation.onnx", dltest::readFile(diarizationFixture("pyannote_segmentation.onnx"))},
             {"wespeaker_v2.onnx", dltest::readFile(diarizationFixture("wespeaker_v2.onnx"))}});
    const auto folder = models / "speaker-diarization";
    DiarizerModels::download(folder);
    const auto file = folder / "pyannote_segmentation.onnx";
    // The damaged file keeps its size, so a check of size alone would accept it; the fault shows
    // up when the model is loaded.
    dltest::writeFile(file, std::string(std::filesystem::file_size(file), 'x'));
    dltest::LogCapture log;
    const auto loaded = DiarizerModels::download(folder);
    EXPECT_TRUE(loaded.segmentationModel);
    EXPECT_EQ(log.countStartingWith("First load failed: "), 1U);
    // Both files are deleted, although only the segmentation model was damaged.
    EXPECT_TRUE(log.contains("Deleting pyannote_segmentation.onnx, wespeaker_v2.onnx and re-downloading\u2026"));

    // Offline, the damaged cache is kept and the load error passes through.
    const std::string garbage(std::filesystem::file_size(file), 'x');
    dltest::writeFile(file, garbage);
    // Deleting the cache offline would leave nothing to load and no way to fetch it again, so this
    // path has to leave the file byte for byte as it was.
    ombrisonic::DownloadUtils::setOfflineMode(true);
    EXPECT_ANY_THROW(DiarizerModels::download(folder));
    EXPECT_EQ(dltest::readFile(file), garbage);
}

TEST_F(DiarizerModelsDownload, AMissingRepositoryFailsTheLoad) {
    // Nothing has been published, so there is no file to fetch and no cache to fall back on.
    EXPECT_ANY_THROW(DiarizerModels::download(models / "speaker-diarization"));
}

// One voice sounding from the first sample to the last.
std::vector<float> tone(int voice, std::int64_t samples) {
    return dltest::voiceRecording({{voice, 0, samples}}, samples);
}

TEST(SegmentationProcessor, DecodesVoicesIntoLocalSpeakers) {
    const auto models = fixtureModels();
    SegmentationProcessor processor;
    // Voice 1 in the first half, voices 0 and 2 together in the second (frames 296 on).
    const auto audio = dltest::voiceRecording({{1, 0, 270 * 296}, {0, 270 * 296, 160000}, {2, 270 * 296, 160000}},
                                              160000);
    const auto output = processor.getSegments(audio, *models.segmentationModel, 160000);
    // One chunk goes in and one comes out, as 589 frames of three speaker activities each.
    ASSERT_EQ(output.segments.size(), 1U);
    const auto& frames = output.segments[0];
    ASSERT_EQ(frames.size(), 589U);
    EXPECT_EQ(frames[0], (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(frames[295], (std::vector<float>{0, 1, 0}));
    // The switch at sample 270 × 296 = 79920 falls exactly on a frame edge, so frame 295 holds
    // only voice 1 and frame 296 only the pair.
    EXPECT_EQ(frames[296], (std::vector<float>{1, 0, 1}));
    EXPECT_TRUE(output.featureProvider.multiArrayValue("segments"));

    // A short slice is zero-padded: no voice after its end.
    const auto shortTone = tone(2, 100000);
    const auto padded = processor.getSegments(shortTone, *models.segmentationModel, 160000).segments[0];
    // 100000 samples are 370.37 frames: frame 369 is the last one filled with voice. Frame 370 is
    // only partly filled and is left unchecked, and frame 371 lies wholly in the padding.
    EXPECT_EQ(padded[369], (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(padded[371], (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(padded[588], (std::vector<float>{0, 0, 0}));
}

TEST(SegmentationProcessor, PowersetTiesGoToTheLowerClass) {
    // The buffer is shared by the three calls, so each decode also has to clear the ones left by
    // the call before.
    std::vector<float> activity(3);
    // The seven scores stand for sets of speakers: class 0 is silence, class 2 is the second
    // speaker alone and class 5 is the first and third together. Only the best class counts, and
    // it is written out as one flag per speaker.
    SegmentationProcessor::decodePowerset(std::vector<float>{0, 0, 0, 0, 0, 3, 0}, activity);
    EXPECT_EQ(activity, (std::vector<float>{1, 0, 1}));
    SegmentationProcessor::decodePowerset(std::vector<float>{1, 0, 0, 0, 0, 0, 0}, activity);
    EXPECT_EQ(activity, (std::vector<float>{0, 0, 0}));
    // Classes 2 and 3 tie at 2, and the lower one wins, which sets the second speaker only.
    SegmentationProcessor::decodePowerset(std::vector<float>{0, 0, 2, 2, 0, 0, 0}, activity);
    EXPECT_EQ(activity, (std::vector<float>{0, 1, 0}));
}

TEST(SegmentationProcessor, RefusesAnOutputOfOtherThanSevenClasses) {
    const auto model = ml::Model::load(diarizationFixture("segmentation_five_classes.onnx"));
    SegmentationProcessor processor;
    const auto audio = tone(0, 160000);
    const auto error = diarizerErrorOf([&] { processor.getSegments(audio, *model, 160000); });
    // An output with five classes cannot be read as the seven speaker sets, so it is refused
    // instead of being decoded wrongly.
    EXPECT_EQ(error.kind(), DiarizerError::Kind::processingFailed);
}

TEST(EmbeddingExtractor, WeakMasksSkipTheModel) {
    const auto models = fixtureModels();
    EmbeddingExtractor extractor(models.embeddingModel);
    // Clears the counters so that the call count below covers this test's extraction alone.
    models.embeddingModel->resetRunStatistics();
    const auto audio = tone(1, 160000);
    std::vector<float> weak(589, 0.0F);
    std::fill_n(weak.begin(), 5, 1.0F);
    std::vector<float> strong(589, 0.0F);
    std::fill_n(strong.begin(), 12, 1.0F);
    // The last argument is the least activity a mask needs: 5 active frames fall below 10 and 12
    // pass. Results keep the order of the masks, and a skipped mask gets a zero vector in its
    // place, so callers can still index by speaker.
    const auto embeddings = extractor.getEmbeddings(audio, {weak, strong, std::vector<float>(589, 0.0F)}, 10.0F);
    ASSERT_EQ(embeddings.size(), 3U);
    EXPECT_EQ(models.embeddingModel->runStatistics().calls, 1U);
    EXPECT_EQ(embeddings[0], std::vector<float>(256, 0.0F));
    EXPECT_EQ(embeddings[2], std::vector<float>(256, 0.0F));
    // Twelve whole frames of voice 1: 12 × (0.3 × 135)² on dimension 64.
    EXPECT_NEAR(embeddings[1][64], 12 * 40.5F * 40.5F, 1.0F);
    EXPECT_NEAR(embeddings[1][0], 0.0F, 1e-2F);
    EXPECT_TRUE(extractor.getEmbeddings(audio, {}, 10.0F).empty());
}

TEST(EmbeddingExtractor, ShortInputIsRepeatedAndTheMaskCut) {
    const auto models = fixtureModels();
    EmbeddingExtractor extractor(models.embeddingModel);
    // 39,690 samples (147 frames) repeat seamlessly; the mask keeps
    // (589 × 39,690 + 80,000) / 160,000 = 146 frames, repeated.
    const auto audio = tone(2, 270 * 147);
    std::vector<float> mask(589, 0.0F);
    std::fill_n(mask.begin(), 10, 1.0F);  // only the first 10 frames of each repetition count
    const auto embedding = extractor.getEmbeddings(audio, {mask}, 1.0F)[0];
    EXPECT_GT(embedding[128], 0.0F);
    // The same mask on full-length audio is used as it stands, which gives the reference value for
    // 10 active frames.
    const auto full = extractor.getEmbeddings(tone(2, 160000), {mask}, 1.0F)[0];
    // Copies of the mask's first 146 frames start at 0, 146, 292, 438 and 584: 45 ones instead of 10.
    EXPECT_NEAR(embedding[128], 4.5F * full[128], 0.01F * full[128]);
}

TEST(EmbeddingExtractor, RefusesAModelWithoutBatchThree) {
    // This model takes one item per batch, while the extractor requires room for three speakers.
    EmbeddingExtractor extractor(ml::Model::load(diarizationFixture("wespeaker_batch1.onnx")));
    const auto audio = tone(0, 160000);
    const auto error = diarizerErrorOf([&] { extractor.getEmbeddings(audio, {std::vector<float>(589, 1.0F)}, 1.0F); });
    EXPECT_EQ(error.kind(), DiarizerError::Kind::processingFailed);
    // The masks in one call have to be of equal length; here they have 589 and 3 frames.
    EXPECT_THROW(extractor.getEmbeddings(audio, {std::vector<float>(589, 1.0F), std::vector<float>(3, 1.0F)}, 1.0F),
                 DiarizerError);
}

TEST(AudioValidation, RecordingsAndEmbeddings) {
    const auto empty = AudioValidation::validateAudio({});
    // Empty input collects every failed check in this order; validation does not stop at the
    // first.
    EXPECT_EQ(empty.issues, (std::vector<std::string>{"Audio too short (minimum 1 second)", "No audio data",
                                                       "Audio too quiet or silent"}));
    EXPECT_FALSE(empty.isValid);
    EXPECT_EQ(empty.durationSeconds, 0.0F);
    auto sine = [](float amplitude) {
        // Exactly one second at 16 kHz, which just meets the minimum length, so loudness alone
        // decides the outcome.
        std::vector<float> s(16000);
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * double(i) / 16000.0));
        }
        return s;
    };
    const auto loud = AudioValidation::validateAudio(sine(0.1F));
    EXPECT_TRUE(loud.isValid);
    EXPECT_TRUE(loud.issues.empty());
    const auto quiet = AudioValidation::validateAudio(sine(0.01F));
    EXPECT_FALSE(quiet.isValid);
    EXPECT_EQ(quiet.issues, std::vector<std::string>{"Audio too quiet or silent"});
    EXPECT_FALSE(AudioValidation::validateEmbedding(std::vector<float>(256, 0.005F)));
    std::vector<float> nan(256, 1.0F);
    // One NaN among 256 values is enough to refuse an embedding, however large the others are.
    nan[3] = std::nanf("");
    EXPECT_FALSE(AudioValidation::validateEmbedding(nan));
    // For 256 equal values the Euclidean length is 16 times the value: 0.16 is accepted here,
    // while 0.08 was refused above.
    EXPECT_TRUE(AudioValidation::validateEmbedding(std::vector<float>(256, 0.01F)));
}

}  // namespace
