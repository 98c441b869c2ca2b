/*
 * Checks loading of model sets from local folders, the encoder ladder, and the small fixture
 * models that carry coded audio samples through to the encoder output. The load tests read the
 * shared fixture folders directly, and those that damage or add files first work on a scratch
 * copy. The ladder tests pass an already loaded encoder to loadEncoderLadder and check when it is
 * reused. The front-end tests turn CodedFrame values into samples, run the models, and compare
 * exact numbers, which works because the coded values are fractions that binary floating point
 * holds without rounding.
 */
#include "LogCapture.h"
#include "FrameCode.h"
#include "TestSupport.h"
#include "ombrisonic/asr/ASRConfig.h"
#include "ombrisonic/asr/AsrModels.h"
#include "platform/ml/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using platform::ml::ModelConfiguration;

// Points into the shared fixtures, so a test must not write here; copySet gives a folder that may
// be changed.
fs::path setFolder(AsrModelVersion version) { return tvtest::fixturePath("asr/" + version.repo().folderName()); }

// A copy of a fixture set under `root`, in the version's repository folder.
fs::path copySet(const fs::path& root, AsrModelVersion version) {
    const fs::path target = root / version.repo().folderName();
    fs::create_directories(target);
    fs::copy(setFolder(version), target, fs::copy_options::recursive);
    return target;
}

// Expected shape of one fixture set: `hidden` is the width of the encoder step that the joint
// model takes, and `hasEncoder` is false where the preprocessor already contains the encoder.
struct LocalCase {
    AsrModelVersion version;
    int hidden;
    bool hasEncoder;
};

TEST(AsrModelsLocalLoadTest, LoadsEveryFixtureSet) {
    const LocalCase cases[] = {
        {AsrModelVersion::v3, 1024, true},
        {AsrModelVersion::v2, 1024, true},
        {AsrModelVersion::tdtJa, 1024, true},
        {AsrModelVersion::tdtCtc110m, 512, false},
    };
    for (const LocalCase& c : cases) {
        // Adds the version name to a failure, which would otherwise not tell which pass of the
        // loop it came from.
        SCOPED_TRACE(std::string(c.version.name()));
        const auto models = AsrModels::loadLocal(setFolder(c.version), c.version);
        EXPECT_EQ(models.version(), c.version);
        EXPECT_EQ(models.encoder() != nullptr, c.hasEncoder);
        EXPECT_EQ(models.usesSplitFrontend(), c.hasEncoder);
        EXPECT_EQ(models.ctcHead(), nullptr);
        EXPECT_TRUE(models.encoderLadder().empty());
        // The blank id equals the number of real tokens, so a full table has at least that many
        // entries, and the next check makes sure that the blank itself is not among them.
        EXPECT_GE(models.vocabulary().size(), static_cast<std::size_t>(c.version.blankId()));
        EXPECT_EQ(models.vocabulary().count(c.version.blankId()), 0u);
        const auto& joint = models.joint()->modelDescription().inputDescriptionsByName;
        // One batch, the encoder width, one frame: the joint model is fed a single encoder step at
        // a time.
        EXPECT_EQ(joint.at("encoder_step").shape, (std::vector<std::int64_t>{1, c.hidden, 1}));
        const auto& state = models.decoder()->modelDescription().inputDescriptionsByName.at("h_in").shape;
        // The first dimension of the decoder state counts its layers, so a decoder of the wrong
        // depth for the version is noticed here.
        EXPECT_EQ(state.front(), c.version.decoderLayers());
        // The fused preprocessor hands out the encoder output itself.
        const auto& outputs = models.preprocessor()->modelDescription().outputNames;
        EXPECT_EQ(std::count(outputs.begin(), outputs.end(), "encoder"), c.hasEncoder ? 0 : 1);
    }
}

TEST(AsrModelsLocalLoadTest, FixtureVocabulariesSpellTheCommonPieces) {
    const auto v3 = AsrModels::loadLocal(setFolder(AsrModelVersion::v3), AsrModelVersion::v3);
    EXPECT_EQ(v3.vocabulary().at(1), "\u2581the");
    EXPECT_EQ(v3.vocabulary().at(7883), ".");
    // 8191 is the last id before the blank, so this also shows that the table is not cut short.
    EXPECT_EQ(v3.vocabulary().at(8191), "\u2581w8191");
    const auto fused = AsrModels::loadLocal(setFolder(AsrModelVersion::tdtCtc110m), AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(fused.vocabulary().at(10), "\u2581hello");
    EXPECT_EQ(fused.vocabulary().size(), 1024u);
}

TEST(AsrModelsLocalLoadTest, ComputeUnitsFollowTheConfigurationAndTheEncoderOverride) {
    ModelConfiguration configuration;
    configuration.computeUnits = ComputeUnits::cpuAndGPU;
    configuration.allowLowPrecisionAccumulationOnGPU = false;
    // Three different sources of compute units meet in this call: the configuration says
    // cpuAndGPU, the encoder override says all, and the preprocessor of a split set has the fixed
    // value cpuOnly.
    const auto split = AsrModels::loadLocal(setFolder(AsrModelVersion::v3), AsrModelVersion::v3, configuration,
                                            ParakeetEncoderPrecision::int8, ComputeUnits::all);
    EXPECT_EQ(split.preprocessor()->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(split.encoder()->configuration().computeUnits, ComputeUnits::all);
    EXPECT_EQ(split.decoder()->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_EQ(split.joint()->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_FALSE(split.joint()->configuration().allowLowPrecisionAccumulationOnGPU);
    // The set reports the configuration it was given; the encoder override does not leak into it.
    EXPECT_EQ(split.configuration().computeUnits, ComputeUnits::cpuAndGPU);

    const auto standard = AsrModels::loadLocal(setFolder(AsrModelVersion::v3), AsrModelVersion::v3);
    EXPECT_EQ(standard.encoder()->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(standard.decoder()->configuration().allowLowPrecisionAccumulationOnGPU);

    const auto fused =
        AsrModels::loadLocal(setFolder(AsrModelVersion::tdtCtc110m), AsrModelVersion::tdtCtc110m, configuration);
    // The preprocessor follows the configuration here, unlike in the split set above, because it
    // also does the encoder's work.
    EXPECT_EQ(fused.preprocessor()->configuration().computeUnits, ComputeUnits::cpuAndGPU);
}

TEST(AsrModelsLocalLoadTest, TheConfiguredThreadCountReachesEveryModel) {
    for (const AsrModelVersion version : {AsrModelVersion::v3, AsrModelVersion::tdtCtc110m}) {
        ModelConfiguration configuration = AsrModels::defaultConfiguration();
        configuration.intraOpThreadCount = 1;
        const auto set = AsrModels::loadLocal(setFolder(version), version, configuration);
        for (const auto& model : {set.preprocessor(), set.encoder(), set.decoder(), set.joint()}) {
            // The fused version has no encoder, so its place in the list is null and has to be
            // skipped.
            if (model) {
                EXPECT_EQ(model->configuration().intraOpThreadCount, 1);
            }
        }
    }
    // With a null encoder there is nothing to reuse, so each ladder step is loaded fresh and has
    // to carry the thread count passed as the last argument.
    const auto ladder =
        AsrModels::loadEncoderLadder(tvtest::fixturePath("asr/encoder-ladder/Encoder.onnx"), ComputeUnits::cpuOnly,
                                     nullptr, 2);
    ASSERT_FALSE(ladder.empty());
    for (const auto& function : ladder) EXPECT_EQ(function.model->configuration().intraOpThreadCount, 2);
}

TEST(AsrModelsLocalLoadTest, TheDefaultPoolNeverAsksForMoreThreadsThanCores) {
    const std::int64_t workers = ASRConfig::defaultConfig().parallelChunkConcurrency;
    // hardware_concurrency may return 0 when the count is unknown; max turns that into one core.
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    const int configured = AsrModels::defaultConfiguration().intraOpThreadCount;
    // A count of zero or less in the configuration means that the environment's own default
    // applies, so that default is what has to be measured.
    const int perModel = configured > 0 ? configured : platform::ml::Environment::shared().defaultIntraOpThreadCount();
    // With 8 cores and 4 workers, a model may use up to 2 threads. With 2 cores and 4 workers the
    // limit is 4, as each worker needs at least one thread even when that exceeds the cores.
    EXPECT_LE(perModel * workers, std::max<std::int64_t>(cores, workers));
}

TEST(AsrModelsLocalLoadTest, VocabularyMustCoverEveryIdBelowTheBlank) {
    tvtest::ScratchDir scratch;
    const fs::path folder = copySet(scratch.path(), AsrModelVersion::v2);
    std::string tokens = "{";
    // Writes ids 0 to 1022 and leaves out 1023, the last id below the blank at 1024. The closing
    // brace is left off so that each case can add its own entries.
    for (int id = 0; id < 1023; ++id) tokens += (id ? ",\"" : "\"") + std::to_string(id) + "\":\"t\"";
    // The extra id 5000 brings the table to 1024 entries, the right number with one id missing, so
    // a check of the size alone would let it through. The temporary stream closes at the end of
    // the statement, before loadLocal reads the file.
    std::ofstream(folder / "parakeet_vocab.json") << tokens << ",\"5000\":\"beyond\"}";
    try {
        AsrModels::loadLocal(folder, AsrModelVersion::v2);
        // Without this line the test would pass when nothing is thrown, since the checks stand in
        // the catch block.
        ADD_FAILURE() << "expected a failure";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.reason(), "Local vocabulary must contain every token before the blank ID");
    }
    std::ofstream(folder / "parakeet_vocab.json") << "[]";
    // Valid JSON of the wrong kind, an array instead of an object, has to give the same error type
    // as a table with gaps.
    EXPECT_THROW(AsrModels::loadLocal(folder, AsrModelVersion::v2), AsrModelsError);
    // Ids at or above the blank are allowed.
    std::ofstream(folder / "parakeet_vocab.json") << tokens << ",\"1023\":\"last\",\"1024\":\"blank\"}";
    // 1023 entries from the loop plus ids 1023 and 1024 make 1025: entries past the real tokens
    // are kept, not dropped.
    EXPECT_EQ(AsrModels::loadLocal(folder, AsrModelVersion::v2).vocabulary().size(), 1025u);
}

TEST(AsrModelsLocalLoadTest, MissingModelFilesAreNamed) {
    tvtest::ScratchDir scratch;
    const fs::path folder = copySet(scratch.path(), AsrModelVersion::tdtJa);
    fs::remove(folder / "Jointerv2.onnx");
    try {
        AsrModels::loadLocal(folder, AsrModelVersion::tdtJa);
        ADD_FAILURE() << "expected a failure";
    } catch (const AsrModelsError& error) {
        // The code tells callers a missing file apart from other load errors, and the message has
        // to name both the file and its full path.
        EXPECT_EQ(error.code(), AsrModelsError::Code::modelNotFound);
        EXPECT_STREQ(error.what(),
                     ("ASR model 'Jointerv2.onnx' not found at: " + (folder / "Jointerv2.onnx").string()).c_str());
    }
    // The v3 precision picks the encoder file.
    EXPECT_THROW(AsrModels::loadLocal(setFolder(AsrModelVersion::v3), AsrModelVersion::v3, std::nullopt,
                                      ParakeetEncoderPrecision::int4),
                 AsrModelsError);
}

TEST(AsrModelsLocalLoadTest, CtcHeadInTheFolderIsLoadedAndMustBeValid) {
    tvtest::ScratchDir scratch;
    const fs::path folder = copySet(scratch.path(), AsrModelVersion::v2);
    // loadLocal picks the head up by its file name, also for a split version; a copy of the joint
    // model is enough because it is only loaded, never run.
    fs::copy_file(folder / "JointDecision.onnx", folder / "CtcHead.onnx");
    EXPECT_NE(AsrModels::loadLocal(folder, AsrModelVersion::v2).ctcHead(), nullptr);
    std::ofstream(folder / "CtcHead.onnx") << "not a model";
    // A broken head is fatal here, whereas AsrModels::load logs a warning and goes on to the
    // repository. The error is the platform's ModelError, not AsrModelsError, so a caller that
    // catches only the latter would miss it.
    EXPECT_THROW(AsrModels::loadLocal(folder, AsrModelVersion::v2), platform::ml::ModelError);
}

TEST(AsrModelsLocalLoadTest, LoadModelFileKeepsTheBaseLowPrecisionSetting) {
    ModelConfiguration base;
    base.allowLowPrecisionAccumulationOnGPU = true;
    base.computeUnits = ComputeUnits::all;
    const auto model =
        AsrModels::loadModelFile(setFolder(AsrModelVersion::v3), "Decoder.onnx", ComputeUnits::cpuOnly, base);
    // The units passed as an argument win over those in `base`, while the other settings of `base`
    // are carried over.
    EXPECT_EQ(model->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_TRUE(model->configuration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_THROW(AsrModels::loadModelFile(setFolder(AsrModelVersion::v3), "Absent.onnx", ComputeUnits::cpuOnly, base),
                 AsrModelsError);
}

TEST(AsrModelsLocalLoadTest, SetConstructorRejectsMissingRequiredModels) {
    const auto models = AsrModels::loadLocal(setFolder(AsrModelVersion::v2), AsrModelVersion::v2);
    // The encoder, decoder and joint are present, so the null in second place is what must be
    // refused. The null in fifth place is the optional head, which would not be a reason to throw.
    EXPECT_THROW(AsrModels(models.encoder(), nullptr, models.decoder(), models.joint(), nullptr, {}, {}, {},
                           AsrModelVersion::v2),
                 std::invalid_argument);
    // Copies share the loaded models.
    const AsrModels copy = models;
    // Equal raw pointers show that copying a set copies shared ownership and does not load the
    // models again.
    EXPECT_EQ(copy.decoder().get(), models.decoder().get());
}

TEST(EncoderLadderTest, FunctionsAreFoundOrderedAndTheDefaultIsReused) {
    const fs::path folder = tvtest::fixturePath("asr/encoder-ladder");
    const auto encoder = platform::ml::Model::load(folder / "Encoder.onnx");
    dltest::LogCapture logs;
    // The encoder was loaded without a function name and serves as the base: a step whose frame
    // count equals the base's takes over this object instead of loading a second one.
    const auto ladder = AsrModels::loadEncoderLadder(folder / "Encoder.onnx", ComputeUnits::cpuAndGPU, encoder);
    // The 10 s function fails to load, so it is logged and left out. The ladder keeps the 5 s and
    // 15 s steps in rising order, and one bad function does not cost the others.
    ASSERT_EQ(ladder.size(), 2u);
    EXPECT_EQ(ladder[0].seconds, 5.0);
    EXPECT_EQ(ladder[0].melFrames, 501);
    EXPECT_NE(ladder[0].model, encoder);
    // The length comes from the function name: 5000 ms gives 5.0 s, and at 100 mel frames per
    // second plus one that is 501 frames.
    EXPECT_EQ(ladder[0].model->configuration().functionName, "enc_5000ms");
    EXPECT_EQ(ladder[0].model->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_TRUE(ladder[0].model->configuration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(ladder[1].seconds, 15.0);
    EXPECT_EQ(ladder[1].melFrames, 1501);
    EXPECT_EQ(ladder[1].model, encoder);  // same frame count: not loaded again
    EXPECT_EQ(logs.countStartingWith("Loaded encoder function enc_5000ms in "), 1u);
    EXPECT_EQ(logs.countStartingWith("Loaded encoder function enc_15000ms"), 0u);
    EXPECT_EQ(logs.countStartingWith("Encoder function enc_10000ms failed to load: "), 1u);
    // Names without a number of milliseconds are passed over silently, so they must not show up as
    // failed loads either.
    EXPECT_EQ(logs.countStartingWith("Encoder function main"), 0u);
    EXPECT_EQ(logs.countStartingWith("Encoder function enc_fastms"), 0u);
}

TEST(EncoderLadderTest, UnknownBaseFrameCountLoadsEveryFunction) {
    const fs::path folder = tvtest::fixturePath("asr/parakeet-ultra");
    const auto encoder = platform::ml::Model::load(folder / "Encoder.onnx");
    const auto ladder = AsrModels::loadEncoderLadder(folder / "Encoder.onnx", ComputeUnits::all, encoder);
    ASSERT_EQ(ladder.size(), 2u);
    EXPECT_EQ(ladder[0].melFrames, 501);
    EXPECT_EQ(ladder[1].melFrames, 1501);
    // The 15 s step is a separate model here: when the base encoder's frame count cannot be told,
    // a match cannot be shown, so nothing is reused.
    EXPECT_NE(ladder[1].model, encoder);
}

TEST(EncoderLadderTest, SingleFunctionOrMissingAssetGivesNoLadder) {
    const fs::path v3 = tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3");
    const auto encoder = platform::ml::Model::load(v3 / "Encoder.onnx");
    EXPECT_TRUE(AsrModels::loadEncoderLadder(v3 / "Encoder.onnx", ComputeUnits::all, encoder).empty());
    // A missing file gives an empty ladder instead of an exception, so callers can go on with the
    // plain encoder.
    EXPECT_TRUE(AsrModels::loadEncoderLadder(v3 / "Absent.onnx", ComputeUnits::all, encoder).empty());
}

// Runs preprocessor then encoder of the v3 set on coded audio.
struct FrontEndRun {
    std::shared_ptr<platform::ml::MultiArray> encoder;
    // Number of valid frames as reported by the model; the tensor itself may be longer, with
    // masked frames at its end.
    int encoderLength = 0;
};

// Needs a split set, as it dereferences the encoder, which is null in a fused one. `audioLength`
// may be smaller than the number of samples: the tensor still holds them all, and only the length
// input says how many count.
FrontEndRun runFrontEnd(const AsrModels& models, const std::vector<float>& samples, int audioLength,
                        std::optional<int> melLengthOverride = std::nullopt) {
    using platform::ml::DataType;
    using platform::ml::MultiArray;
    auto audio = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, static_cast<std::int64_t>(samples.size())},
                                              DataType::float32);
    std::copy(samples.begin(), samples.end(), audio->data<float>());
    auto length = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    length->data<std::int32_t>()[0] = audioLength;
    const auto mel = models.preprocessor()->prediction(
        platform::ml::DictionaryFeatureProvider({{"audio_signal", audio}, {"audio_length", length}}));
    auto melLength = mel.multiArrayValue("mel_length");
    // Replaces the length alone and leaves the mel data as computed, which lets a test unmask
    // frames that the preprocessor still produced or mask all of them.
    if (melLengthOverride) {
        melLength = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
        melLength->data<std::int32_t>()[0] = *melLengthOverride;
    }
    const auto encoded = models.encoder()->prediction(
        platform::ml::DictionaryFeatureProvider({{"mel", mel.multiArrayValue("mel")}, {"mel_length", melLength}}));
    return {encoded.multiArrayValue("encoder"),
            static_cast<int>(encoded.multiArrayValue("encoder_length")->value(std::int64_t{0}))};
}

TEST(FixtureFrontEndTest, EncoderFramesHoldTheCodedSamples) {
    const auto models = AsrModels::loadLocal(setFolder(AsrModelVersion::v3), AsrModelVersion::v3);
    std::vector<asrtest::CodedFrame> frames(6);
    // The token is stored as id plus one over 16384, so id 4 becomes 5/16384, and a blank becomes
    // 0. Frames left at their default also start with 0.
    frames[0] = {4, 1, 0.75f, {9, asrtest::kBlank}, {1.5f, 0.5f, -2.0f}};
    frames[3] = {8190, 4, 0.5f, {}, {}};
    auto samples = asrtest::encodeFrames(frames);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The first 8 samples of a frame keep their code. The others get a distinct value for
        // their position, so a shifted or swapped sample would be noticed; dividing by 65536 keeps
        // each one exact in a float.
        if (i % asrtest::kSamplesPerFrame >= 8) samples[i] = static_cast<float>(i) / 65536.0f;
    }
    const int n = static_cast<int>(samples.size());  // 7680: 49 mel frames, 7 encoder frames
    const auto run = runFrontEnd(models, samples, n);
    // A hop of 160 samples gives 7680 / 160 + 1 = 49 mel frames, and taking each eighth from 0 to
    // 48 gives 7 encoder frames, one more than were coded.
    ASSERT_EQ(run.encoder->shape(), (std::vector<std::int64_t>{1, 1024, 7}));
    EXPECT_EQ(run.encoderLength, 7);
    for (std::int64_t f = 0; f < 7; ++f) {
        // Tests each index up to 130, across the edge at 128, and then steps by 97 to sample the
        // long stretch of zeros without visiting all of it.
        for (std::int64_t j = 0; j < 1024; j += (j < 130 ? 1 : 97)) {
            const std::size_t sample = static_cast<std::size_t>(1280 * f + j);
            // An encoder frame carries the first 128 of its 1280 samples and zeros above. Frame 6
            // starts at sample 7680, just past the end, so the size check makes it all zeros and
            // prevents a read out of bounds.
            const double expected = j < 128 && sample < samples.size() ? samples[sample] : 0.0;
            ASSERT_EQ(run.encoder->value({0, j, f}), expected) << "frame " << f << " value " << j;
        }
    }
    EXPECT_EQ(run.encoder->value({0, 0, 0}), 5.0 / 16384);
    EXPECT_EQ(run.encoder->value({0, 3, 0}), 10.0 / 16384);
    // The second entry of the list in frame 0 is kBlank, which is coded as 0 and not as an id plus
    // one.
    EXPECT_EQ(run.encoder->value({0, 4, 0}), 0.0);
    EXPECT_EQ(run.encoder->value({0, 0, 3}), 8191.0 / 16384);
    EXPECT_EQ(run.encoder->value({0, 1, 3}), 4.0 / 16384);
}

TEST(FixtureFrontEndTest, FramesBeyondTheValidLengthAreMasked) {
    const auto models = AsrModels::loadLocal(setFolder(AsrModelVersion::v3), AsrModelVersion::v3);
    const std::vector<asrtest::CodedFrame> frames(5, asrtest::CodedFrame{7, 0, 1.0f, {}, {}});
    const auto samples = asrtest::encodeFrames(frames);  // 6400 samples: 41 mel frames, 6 encoder frames
    // 2000 valid samples: mel_length 13, so mel frames 0 and 8 (encoder frames 0, 1) stay.
    const auto partial = runFrontEnd(models, samples, 2000);
    EXPECT_EQ(partial.encoderLength, 2);
    // Masking sets frames to zero but does not shorten the tensor: all 6 frames are still there
    // although only 2 are valid.
    ASSERT_EQ(partial.encoder->shape()[2], 6);
    EXPECT_EQ(partial.encoder->value({0, 0, 1}), 8.0 / 16384);
    // Frames 2 to 4 hold token 7 in the samples, so a zero here comes from the mask and not from
    // silent input.
    for (std::int64_t f = 2; f < 6; ++f) EXPECT_EQ(partial.encoder->value({0, 0, f}), 0.0) << f;
    // A full mel length unmasks them.
    const auto full = runFrontEnd(models, samples, 2000, 41);
    EXPECT_EQ(full.encoderLength, 6);
    // Stops before frame 5, which begins at sample 6400, the end of the audio, and therefore holds
    // no token.
    for (std::int64_t f = 0; f < 5; ++f) EXPECT_EQ(full.encoder->value({0, 0, f}), 8.0 / 16384) << f;
    // Nothing valid: everything masked.
    const auto none = runFrontEnd(models, samples, 0, 0);
    // The explicit mel length of 0 makes the case independent of what the preprocessor reports for
    // zero samples.
    EXPECT_EQ(none.encoderLength, 0);
    EXPECT_EQ(none.encoder->value({0, 0, 0}), 0.0);
}

TEST(FixtureFrontEndTest, FusedPreprocessorGivesTheNarrowEncoderOutput) {
    const auto models = AsrModels::loadLocal(setFolder(AsrModelVersion::tdtCtc110m), AsrModelVersion::tdtCtc110m);
    // The middle frame keeps its defaults, so a zero is expected between two coded tokens and
    // shows that frames do not run into each other.
    const auto samples = asrtest::encodeFrames({{3, 2, 0.5f, {}, {}}, {}, {11, 0, 1.0f, {}, {}}});
    using platform::ml::DataType;
    using platform::ml::MultiArray;
    // The fixed size has to match the three coded frames, 3 * 1280 = 3840, because the copy below
    // writes all samples without a bounds check.
    auto audio = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 3840}, DataType::float32);
    std::copy(samples.begin(), samples.end(), audio->data<float>());
    auto length = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    length->data<std::int32_t>()[0] = 3840;
    const auto out = models.preprocessor()->prediction(
        platform::ml::DictionaryFeatureProvider({{"audio_signal", audio}, {"audio_length", length}}));
    const auto encoder = out.multiArrayValue("encoder");
    // 3840 / 160 + 1 = 25 mel frames, and each eighth from 0 to 24 gives 4 encoder frames. The
    // width is 512, half that of the split set.
    ASSERT_EQ(encoder->shape(), (std::vector<std::int64_t>{1, 512, 4}));
    EXPECT_EQ(out.multiArrayValue("encoder_length")->value(std::int64_t{0}), 4.0);
    EXPECT_EQ(encoder->value({0, 0, 0}), 4.0 / 16384);
    // The third value of a frame is stored as it is, without the division by 16384 used for the
    // token.
    EXPECT_EQ(encoder->value({0, 2, 0}), 0.5);
    EXPECT_EQ(encoder->value({0, 0, 1}), 0.0);
    EXPECT_EQ(encoder->value({0, 0, 2}), 12.0 / 16384);
    EXPECT_EQ(encoder->value({0, 511, 2}), 0.0);
}

TEST(FrameCodeTest, EncoderValuesMatchTheSampleLayout) {
    const std::vector<asrtest::CodedFrame> frames{{0, 3, 0.25f, {1, 2}, {0.5f, 0.25f, 0.125f}}, {}};
    const auto values = asrtest::encoderValues(frames, 16);
    const auto samples = asrtest::encodeFrames(frames);
    for (std::size_t f = 0; f < 2; ++f) {
        // The encoder values are laid out by value index first and frame second, so value j of
        // frame f is at j * 2 + f for two frames; in the samples it is at 1280 * f + j.
        for (std::size_t j = 0; j < 16; ++j) EXPECT_EQ(values[j * 2 + f], samples[1280 * f + j]);
    }
    // Token 0 becomes 1/16384, which keeps it apart from the blank's 0 in the next frame.
    EXPECT_EQ(samples[0], 1.0f / 16384);
    EXPECT_EQ(samples[1280], 0.0f);
    // One more than this id would be 16384, which over 16384 gives a full 1.0; the coder refuses
    // it instead of returning it.
    EXPECT_THROW(asrtest::tokenCode(16383), std::out_of_range);
    // The second argument sets the sample count, so even an empty list of frames yields audio of
    // the wanted length.
    EXPECT_EQ(asrtest::encodeFrames({}, 100).size(), 100u);
}

}  // namespace
}  // namespace ombrisonic
