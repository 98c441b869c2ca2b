/*
 * Exercises model loading, single runs, streaming and the download cache against small fixture
 * models with predictable output. Helper functions build a configuration or a ready diarizer from
 * the fixture folder, and turn segments and reference turns into one common form for scoring.
 * Tests that need their own files build a temporary folder tagged with the process id and remove
 * it at the end. The split-graph test also reads the model's internal input arrays to check how
 * rows were packed.
 */
#include "ombrisonic/diarization/DiarizationDER.h"
#include "ombrisonic/diarization/nemotron3/Nemotron3Diarizer.h"

#include "DiarizationVoices.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <fstream>

namespace {

using ombrisonic::DERSpeakerSegment;
using ombrisonic::DiarizationDER;
using ombrisonic::Nemotron3ChunkResult;
using ombrisonic::Nemotron3Config;
using ombrisonic::Nemotron3Diarizer;
using ombrisonic::Nemotron3Error;
using ombrisonic::Nemotron3Models;
using ombrisonic::Nemotron3Segment;
using ombrisonic::Nemotron3StreamingState;
namespace ml = platform::ml;

std::filesystem::path nemoFixtures() { return tvtest::fixturePath("diarization/streaming/nemotron3"); }

// Swaps just the file name, so each fixture model runs with the array shapes of the low preset.
Nemotron3Config nemoConfig(const std::string& file = "Nemotron3Diarizer_low.mlmodelc") {
    auto config = Nemotron3Config::low();
    config.modelFileName = file;
    return config;
}

Nemotron3Diarizer nemoDiarizer(const std::string& file = "Nemotron3Diarizer_low.mlmodelc") {
    const auto config = nemoConfig(file);
    return Nemotron3Diarizer(config, Nemotron3Models::load(config, nemoFixtures(), ml::ComputeUnits::cpuOnly));
}

// The label must match the one the reference turns use, because the three-voice test expects each
// voice to map to its own name.
std::vector<DERSpeakerSegment> nemoHypothesis(const std::vector<Nemotron3Segment>& segments) {
    std::vector<DERSpeakerSegment> out;
    for (const auto& s : segments) out.push_back({"voice" + std::to_string(s.speakerIndex), s.startSeconds, s.endSeconds});
    return out;
}

// Turn positions are in samples at 16 kHz; dividing by 16000.0 gives seconds.
std::vector<DERSpeakerSegment> nemoReference(const std::vector<dltest::VoiceTurn>& turns) {
    std::vector<DERSpeakerSegment> out;
    for (const auto& t : turns) out.push_back({t.label(), t.start / 16000.0, t.end / 16000.0});
    return out;
}

// Runs the same input through a float16 and a float32 model. Their buffers take different paths in
// readFloats, so equal predictions also check that both paths agree.
TEST(Nemotron3Models, Float16OutputsAndTheirBuffers) {
    const auto config = nemoConfig();
    const auto models = Nemotron3Models::load(config, nemoFixtures(), ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(models.predsBacking()->dataType(), ml::DataType::float16);
    EXPECT_EQ(models.silenceEmbedding().size(), 512U);
    EXPECT_EQ(models.silenceEmbedding()[511], -1.0F);
    Nemotron3StreamingState state(config);
    state.spkcache[0 * 512 + 1] = 0.75F;  // one cache row: its prediction is its own dimensions
    state.spkcacheLength = 1;
    // The chunk has room for 104 frames but just 100 are declared valid. Rounding up still gives
    // 13 rows.
    const auto out = models.run(std::vector<float>(104 * 128, -16.0F), 100, state, config);
    EXPECT_EQ(out.chunkLength, 13);
    EXPECT_EQ(out.predictions.size(), 541U * 8U);
    EXPECT_EQ(out.highResPredictions.size(), 4328U * 8U);
    EXPECT_FLOAT_EQ(out.predictions[1], 0.75F);
    // Row 7 is the last of the eight fine rows belonging to packed row 0, so the value has to be
    // repeated up to there.
    EXPECT_FLOAT_EQ(out.highResPredictions[7 * 8 + 1], 0.75F);
    EXPECT_EQ(out.chunkEmbeddings.size(), 13U * 512U);
    // The low preset creates no split arrays, so the call is refused before the empty chunk is
    // looked at.
    EXPECT_THROW(models.runSplit({}, 0, state, config), Nemotron3Error);

    const auto f32 = Nemotron3Models::load(nemoConfig("Nemotron3Diarizer_f32.mlmodelc"), nemoFixtures(),
                                           ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(f32.predsBacking()->dataType(), ml::DataType::float32);
    // Exact comparison is possible because 0.75 has an exact float16 form.
    EXPECT_EQ(f32.run(std::vector<float>(104 * 128, -16.0F), 100, state, config).predictions, out.predictions);
}

// The fixture returns 542 rows while the buffers are made for 541, so the first prediction with
// buffers fails and is repeated without them.
TEST(Nemotron3Models, RejectedBuffersAreDroppedOnce) {
    dltest::LogCapture log;
    const auto config = nemoConfig("Nemotron3Diarizer_odd.mlmodelc");
    const auto models = Nemotron3Models::load(config, nemoFixtures(), ml::ComputeUnits::cpuOnly);
    const Nemotron3StreamingState state(config);
    EXPECT_TRUE(models.usesOutputBackings());
    const auto first = models.run(std::vector<float>(104 * 128), 104, state, config);
    EXPECT_EQ(first.predictions.size(), 542U * 8U);
    // The model object is const, yet the change sticks because the buffers sit behind a shared
    // pointer.
    EXPECT_FALSE(models.usesOutputBackings());
    models.run(std::vector<float>(104 * 128), 104, state, config);
    const auto records = log.records();
    // Counts over both runs. A second warning would mean the buffers had been offered again.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const auto& r) { return r.message.starts_with("Output backings rejected ("); }),
              1);
}

// Fills the folder step by step, so that each load gets past one more check and stops at the next.
TEST(Nemotron3Models, LoadingFailures) {
    const auto folder = std::filesystem::temp_directory_path() / ("nemo3_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto config = nemoConfig();
    // Returns the error text, or the word loaded when nothing was thrown, so that success and
    // failure can be compared the same way.
    const auto message = [&] {
        try {
            Nemotron3Models::load(config, folder, ml::ComputeUnits::cpuOnly);
        } catch (const Nemotron3Error& error) {
            return std::string(error.what());
        }
        return std::string("loaded");
    };
    EXPECT_EQ(message(), "Failed to load Nemotron 3 diarization model: Neither Nemotron3Diarizer_low.mlmodelc nor its "
                         ".mlpackage found at " + folder.string());
    // The .onnx file alone satisfies the model lookup although the configuration names a
    // .mlmodelc.
    std::filesystem::copy_file(nemoFixtures() / "Nemotron3Diarizer_low.onnx", folder / "Nemotron3Diarizer_low.onnx");
    EXPECT_EQ(message(), "Failed to load Nemotron 3 diarization model: Missing learnable_sil_emb.bin in " + folder.string());
    const auto writeBytes = [&](std::size_t n) {
        std::ofstream(folder / "learnable_sil_emb.bin", std::ios::binary) << std::string(n, '\0');
    };
    // 2044 bytes are 511 floats, one short of a row.
    writeBytes(2044);
    EXPECT_EQ(message(), "Failed to load Nemotron 3 diarization model: learnable_sil_emb.bin has 511 floats, expected 512");
    // 2049 bytes are 512 floats and one spare byte, which the conversion drops.
    writeBytes(2049);
    EXPECT_EQ(message(), "loaded");
    // Pointing the split preset at the model already in the folder lets loading get as far as the
    // projection check.
    auto split = *Nemotron3Config::preset("fast32-split");
    split.modelFileName = "Nemotron3Diarizer_low.mlmodelc";
    // One float less than the required 2097152 bytes.
    std::ofstream(folder / "pre_encode_proj_t.bin", std::ios::binary) << std::string(2097148, '\0');
    try {
        Nemotron3Models::load(split, folder, ml::ComputeUnits::cpuOnly);
        ADD_FAILURE() << "short projection accepted";
    } catch (const Nemotron3Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Failed to load Nemotron 3 diarization model: Split-graph mode requires pre_encode_proj_t.bin "
                  "([1024,512] fp32) in " + folder.string());
    }
    std::filesystem::remove_all(folder);
}

// Follows a stream through its life: buffering, finishing, refusal of more audio, and reuse after
// a reset.
TEST(Nemotron3Diarizer, OneSecondStream) {
    auto diarizer = nemoDiarizer();
    diarizer.appendAudio(std::vector<float>(16000, 0.0F));
    // One second of audio is shorter than the preset's 1.04 s latency, so no chunk is complete
    // yet.
    EXPECT_TRUE(diarizer.processBufferedAudio().empty());
    const auto results = diarizer.finishStream();
    ASSERT_EQ(results.size(), 2U);
    // A full chunk reports 9 encoder rows x 8 = 72 frames of 10 ms. The two results add up to 101
    // = 16000 / 160 + 1.
    EXPECT_EQ(results[0].frameCount, 72);
    EXPECT_EQ(results[1].frameCount, 29);
    // Finishing twice has to be harmless: the rest of the audio was already handed out.
    EXPECT_TRUE(diarizer.finishStream().empty());
    EXPECT_TRUE(diarizer.processBufferedAudio().empty());
    EXPECT_THROW(diarizer.appendAudio(std::vector<float>(10, 0.0F)), Nemotron3Error);
    diarizer.reset();
    EXPECT_NO_THROW(diarizer.appendAudio(std::vector<float>(10, 0.0F)));
    EXPECT_EQ(diarizer.processComplete({}).frameCount, 0);
}

// A mask without speech must save the model runs but not shorten the result, which keeps all 301 =
// 48000 / 160 + 1 frames.
TEST(Nemotron3Diarizer, SpeechMaskSkipsChunks) {
    auto diarizer = nemoDiarizer();
    const auto samples = dltest::voiceRecording({{1, 0, 48000}}, 48000);
    const auto all = diarizer.processComplete(samples);
    EXPECT_EQ(all.frameCount, 301);
    const auto none = diarizer.processComplete(samples, std::vector<bool>(301, false));
    EXPECT_EQ(none.frameCount, 301);
    EXPECT_TRUE(std::all_of(none.probabilities.begin(), none.probabilities.end(), [](float p) { return p == 0.0F; }));
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 0);
    // 301 frames in steps of 72 make four full chunks and one of 13 frames.
    EXPECT_EQ(diarizer.lastProfile().skippedChunks, 5);
    // The mask ends after the first chunk. Frames beyond its end count as no speech, so one model
    // run remains.
    std::vector<bool> firstChunkOnly(72, true);
    const auto part = diarizer.processComplete(samples, firstChunkOnly);
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 1);
    EXPECT_EQ(part.frameCount, 301);
}

// Values are interleaved by speaker: index i * 2 is speaker 0 and i * 2 + 1 is speaker 1 in frame
// i.
TEST(Nemotron3Diarizer, Segments) {
    std::vector<float> probabilities(100 * 2, 0.0F);
    for (int i = 10; i <= 34; ++i) probabilities[static_cast<std::size_t>(i * 2)] = 0.9F;
    for (int i = 50; i <= 73; ++i) probabilities[static_cast<std::size_t>(i * 2 + 1)] = 0.9F;
    // This run reaches the last frame, so it has to be closed by the end of the data and not by a
    // drop below the threshold.
    for (int i = 90; i < 100; ++i) probabilities[static_cast<std::size_t>(i * 2 + 1)] = 0.9F;
    const auto segments = Nemotron3Diarizer::segments(probabilities, 100, 2, 0.5F, 0.01F, 0.09F);
    // Ends are exclusive: frames 10 to 34 give 0.10 to 0.35 s.
    const std::vector<Nemotron3Segment> expected{{0, 10 * 0.01F, 35 * 0.01F}, {1, 50 * 0.01F, 74 * 0.01F},
                                                 {1, 90 * 0.01F, 100 * 0.01F}};
    EXPECT_EQ(segments, expected);
    // The runs last 25, 24 and 10 frames, so a minimum of 0.25 s leaves just the first.
    EXPECT_EQ(Nemotron3Diarizer::segments(probabilities, 100, 2, 0.5F, 0.01F, 0.25F).size(), 1U);
    std::vector<float> thirty(40, 0.0F);
    for (int i = 0; i < 30; ++i) thirty[static_cast<std::size_t>(i)] = 1.0F;
    // Thirty frames times 0.01F round to about 0.29999998 in float, just under 0.3F, so the run is
    // dropped. Changing the order or the type of that arithmetic would change this result.
    EXPECT_TRUE(Nemotron3Diarizer::segments(thirty, 40, 1, 0.5F, 0.01F, 0.3F).empty());
    EXPECT_TRUE(Nemotron3Diarizer::segments(thirty, 40, 0, 0.5F, 0.01F, 0.3F).empty());
}

// Three voices over three minutes, in one call and streamed: the same turns, DER 0.
TEST(Nemotron3Diarizer, KnownAnswerThreeVoices) {
    const std::int64_t total = 180 * 16000;
    const auto turns = dltest::alternatingTurns({0, 1, 2}, 51200, 12800, total);
    const auto samples = dltest::voiceRecording(turns, total);
    auto diarizer = nemoDiarizer();
    const auto whole = diarizer.processComplete(samples);
    // Makes sure the recording is long enough to matter: about 2250 encoder rows pass through, far
    // more than cache and FIFO hold, so the cache must have been compressed.
    EXPECT_TRUE(diarizer.state().spkcacheCompressed);
    const auto segments = Nemotron3Diarizer::segments(whole.probabilities, whole.frameCount, 8, 0.5F, 0.01F, 0.0F);
    EXPECT_EQ(segments.size(), turns.size());
    const auto score = DiarizationDER::compute(nemoReference(turns), nemoHypothesis(segments), 0.01, 0.1);
    EXPECT_DOUBLE_EQ(score.der, 0.0);
    // Speakers must also land on their own index, which a zero error rate alone would not show.
    for (const auto& [hypothesis, reference] : score.mapping) EXPECT_EQ(hypothesis, reference);

    // Without the reset the stream would carry on from the state the complete pass left behind.
    diarizer.reset();
    std::vector<float> streamed;
    // Pieces of 10000 samples do not line up with a chunk step of 72 x 160 = 11520, so audio has
    // to be buffered across calls.
    for (std::size_t at = 0; at < samples.size(); at += 10000) {
        diarizer.appendAudio(std::span(samples).subspan(at, std::min<std::size_t>(10000, samples.size() - at)));
        for (const auto& r : diarizer.processBufferedAudio()) streamed.insert(streamed.end(), r.probabilities.begin(), r.probabilities.end());
    }
    for (const auto& r : diarizer.finishStream()) streamed.insert(streamed.end(), r.probabilities.begin(), r.probabilities.end());
    // The sizes must agree before the loop below indexes both vectors.
    ASSERT_EQ(streamed.size(), whole.probabilities.size());
    for (std::size_t i = 0; i < streamed.size(); ++i) ASSERT_NEAR(streamed[i], whole.probabilities[i], 2e-3) << i;
}

}  // namespace

namespace {

// Clears leftovers first, because a test may use the same name several times within one process.
std::filesystem::path nemoTempFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("nemo3_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Blanks and line breaks around the marker text are ignored. An empty marker is reported as an
// empty version, whereas a missing file is reported as an earlier release; both lead to the cached
// folder being deleted.
TEST(Nemotron3ModelDownload, WeightsVersionMarker) {
    struct Case {
        std::optional<std::string> marker;
        bool kept;
        std::string line;
    };
    const std::vector<Case> cases{
        {" ga-2026-09-23\n\n", true, ""},
        {"ga-2025-01-01\n", false, "Cached Nemotron 3 models are from ga-2025-01-01; replacing with ga-2026-09-23."},
        {"", false, "Cached Nemotron 3 models are from ; replacing with ga-2026-09-23."},
        {std::nullopt, false, "Cached Nemotron 3 models are from an earlier release; replacing with ga-2026-09-23."},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the lines of the previous one out of the comparison.
        dltest::LogCapture log;
        const auto folder = nemoTempFolder("marker");
        std::ofstream(folder / "file.bin") << "x";
        // The case without a value leaves the file out altogether, which differs from writing an
        // empty one.
        if (c.marker) std::ofstream(folder / ".ombrisonic-nemotron3-weights") << *c.marker;
        Nemotron3Models::checkWeightsVersion(folder);
        EXPECT_EQ(std::filesystem::exists(folder), c.kept);
        if (!c.kept) {
            const auto records = log.records();
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.back().message, c.line);
        }
        std::filesystem::remove_all(folder);
    }
}

// Lays out a cache by hand: the model in the preset's subdirectory, the silence embedding and the
// version marker in the repository folder. Loading receives the parent folder and finds the
// repository by name.
TEST(Nemotron3ModelDownload, CompleteCacheLoadsWithoutTheNetwork) {
    const auto base = nemoTempFolder("cache");
    const auto repository = base / "nemotron-3-diarization";
    std::filesystem::create_directories(repository / "monolithic/v2");
    std::filesystem::copy_file(nemoFixtures() / "Nemotron3Diarizer_low.onnx",
                               repository / "monolithic/v2/Nemotron3Diarizer_low.onnx");
    std::filesystem::copy_file(nemoFixtures() / "learnable_sil_emb.bin", repository / "learnable_sil_emb.bin");
    std::ofstream(repository / ".ombrisonic-nemotron3-weights") << "ga-2026-09-23\n";
    const auto models = Nemotron3Models::loadFromHuggingFace(Nemotron3Config::low(), base, ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(models.silenceEmbedding()[511], -1.0F);
    std::ifstream marker(repository / ".ombrisonic-nemotron3-weights");
    // The marker must come through the load unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marker), {}), "ga-2026-09-23\n");
    std::filesystem::remove_all(base);
}

}  // namespace

namespace {

// The split graph: the projection keeps the first 512 of each 1024 window values.
TEST(Nemotron3Models, SplitGraphPacksRowsWithMasks) {
    const auto folder = nemoTempFolder("split");
    auto config = *Nemotron3Config::preset("fast32-split");
    std::filesystem::copy_file(nemoFixtures() / "Nemotron3Diarizer_s32_split.onnx",
                               folder / "Nemotron3Diarizer_s32_split.onnx");
    std::filesystem::copy_file(nemoFixtures() / "learnable_sil_emb.bin", folder / "learnable_sil_emb.bin");
    std::vector<float> projection(1024 * 512, 0.0F);
    // Index d * 512 + d is row d, column d of the 1024 x 512 matrix. That makes the upper half an
    // identity and leaves the lower half zero.
    for (std::size_t d = 0; d < 512; ++d) projection[d * 512 + d] = 1.0F;
    // Writes the floats in the host's byte order, while the loader expects little-endian, so the
    // test needs a little-endian machine.
    std::ofstream(folder / "pre_encode_proj_t.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(projection.data()), static_cast<std::streamsize>(projection.size() * 4));
    const auto models = Nemotron3Models::load(config, folder, ml::ComputeUnits::cpuOnly);
    const Nemotron3StreamingState state(config);
    std::vector<float> chunk(static_cast<std::size_t>(config.chunkMelFrames() * 128));
    // The pattern repeats after 1000 values, not 1024, so neighbouring rows differ: index 5 holds
    // 0.005 and index 1029 holds 0.029.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<float>(i % 1000) / 1000.0F;
    // Three valid mel frames make one encoder row. With empty cache and FIFO this is the single
    // packed row.
    const auto out = models.runSplit(chunk, 3, state, config);
    EXPECT_EQ(out.chunkLength, 1);
    EXPECT_EQ(out.chunkEmbeddings.size(), 36U * 512U);
    EXPECT_FLOAT_EQ(out.chunkEmbeddings[5], chunk[5]);
    // Row 1 is beyond the valid length but is projected all the same, since the whole window goes
    // through the multiplication.
    EXPECT_FLOAT_EQ(out.chunkEmbeddings[512 + 5], chunk[1024 + 5]);
    // The arrays keep the contents of the last run, so they can be examined after it has returned.
    const float* bias = models.attnBiasArray()->data<float>();
    const float* mask = models.outputMaskArray()->data<float>();
    EXPECT_EQ(bias[0], 0.0F);
    EXPECT_EQ(bias[1], -30000.0F);
    EXPECT_EQ(mask[0], 1.0F);
    EXPECT_EQ(mask[339], 0.0F);
    EXPECT_FLOAT_EQ(out.predictions[3], chunk[3]);  // the one packed row is the chunk's first embedding
    // Row 1, speaker 3 lies behind the mask and must come out as zero.
    EXPECT_EQ(out.predictions[8 + 3], 0.0F);
    EXPECT_THROW(models.run(chunk, 3, state, config), std::exception);  // a split model takes no "chunk"
    std::filesystem::remove_all(folder);
}

}  // namespace
