#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "CtcFrameCode.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/asr/unified/StreamingUnifiedAsrManager.h"
#include "ombrisonic/vocabulary/CtcTokenizer.h"

namespace ombrisonic {
namespace streaming_unified_vocabulary_tests {

namespace fs = std::filesystem;

constexpr std::int64_t kCtcKubernetes = 18;  // "▁kubernetes" in the CTC fixture vocabulary

const CtcModels& streamingCtcFixture() {
    static const CtcModels models = CtcModels::loadDirect(tvtest::fixturePath("vocabulary/ctc/base"));
    return models;
}

// The fixture streaming encoder answers token (window-local frame + 1), so frames 0 to 71
// read ids 1 to 72 and every later frame 71 (even frames) or 72 (odd ones). This
// vocabulary makes odd ids start a word ("▁ba") and even ids continue it ("na"), except
// frames 10 to 13, which read " cube", " net", "tis", " we".
std::map<std::int64_t, std::string> streamingVocabularyPieces(std::int64_t lastId = 72) {
    std::map<std::int64_t, std::string> pieces;
    for (std::int64_t id = 0; id <= lastId; ++id) pieces[id] = id % 2 == 1 ? "\u2581ba" : "na";
    pieces[11] = "\u2581cube";
    pieces[12] = "\u2581net";
    pieces[13] = "tis";
    pieces[14] = "\u2581we";
    pieces[1024] = "<blank>";
    return pieces;
}

std::int64_t streamingFrameToken(std::int64_t frame) { return frame < 72 ? frame + 1 : (frame % 2 == 0 ? 71 : 72); }

// The text of frames 0 .. frames - 1, untrimmed, as the engine joins it.
std::string streamingFramesText(std::int64_t frames) {
    const auto pieces = streamingVocabularyPieces();
    std::string text;
    for (std::int64_t f = 0; f < frames; ++f) {
        std::string piece = pieces.at(streamingFrameToken(f));
        if (piece.starts_with("\u2581")) piece = " " + piece.substr(3);
        text += piece;
    }
    return text;
}

std::string streamingTrimmed(const std::string& text) { return text.starts_with(' ') ? text.substr(1) : text; }

// A copy of the Parakeet fixture set with `pieces` as its vocabulary.
class StreamingVocabularySet {
public:
    explicit StreamingVocabularySet(const std::map<std::int64_t, std::string>& pieces) {
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("asr/unified/parakeet"))) {
            if (entry.path().filename() != "vocab.json") fs::copy_file(entry.path(), scratch_ / entry.path().filename().string());
        }
        std::ofstream out(scratch_ / "vocab.json");
        out << "{";
        bool first = true;
        for (const auto& [id, piece] : pieces) {
            out << (first ? "" : ",") << "\"" << id << "\":\"" << piece << "\"";
            first = false;
        }
        out << "}";
    }
    std::unique_ptr<StreamingUnifiedAsrManager> engine() const {
        auto engine = std::make_unique<StreamingUnifiedAsrManager>(std::nullopt, UnifiedConfig::standard(2, 2),
                                                                   UnifiedEncoderPrecision::int8);
        engine->loadModelsFrom(scratch_.path());
        return engine;
    }

private:
    tvtest::ScratchDir scratch_;
};

// 15 s whose CTC frames 10 to 12 (0.80 to 1.04 s, under " cube net tis") say "▁kubernetes".
std::vector<float> streamingKubernetesAudio() {
    auto samples = ctctest::silentFrames(188);
    for (std::size_t frame = 10; frame < 13; ++frame) ctctest::codeFrame(samples, frame, kCtcKubernetes);
    samples.resize(240'000);
    return samples;
}

void configureKubernetes(StreamingUnifiedAsrManager& engine) {
    engine.configureVocabularyBoosting(CustomVocabularyContext({CustomVocabularyTerm("Kubernetes")}),
                                       streamingCtcFixture());
}

TEST(StreamingUnifiedVocabulary, SegmentCommitsOnceFifteenSecondsAreBuffered) {
    const StreamingVocabularySet set(streamingVocabularyPieces());
    auto engine = set.engine();
    std::vector<std::string> partials;
    engine->setPartialTranscriptCallback([&](const std::string& text) { partials.push_back(text); });
    dltest::LogCapture logs;
    configureKubernetes(*engine);
    EXPECT_TRUE(engine->isVocabularyBoostingActive());
    EXPECT_TRUE(logs.contains("Vocabulary boosting configured with 1 terms"));

    const auto audio = streamingKubernetesAudio();
    // 239,999 samples: 92 windows decode frames 0 to 183, and nothing is committed.
    engine->appendSamples(std::span(audio).first(239'999));
    engine->processBufferedAudio();
    auto state = engine->vocabularyBufferState();
    EXPECT_EQ(state.audioStart, 0);
    EXPECT_EQ(state.audioSamples, 239'999);
    EXPECT_EQ(state.uncommittedTimings, 184u);
    EXPECT_EQ(state.committedText, "");
    ASSERT_NE(streamingFramesText(184).find(" cube nettis we"), std::string::npos);
    EXPECT_EQ(engine->getPartialTranscript(), streamingTrimmed(streamingFramesText(184)));
    EXPECT_TRUE(engine->consumeVocabularyReplacements().empty());

    // The 240,000th sample decodes no new frame but commits up to the last word start
    // (frame 182), rescored: "cube nettis" is heard as the term.
    partials.clear();
    engine->appendSamples(std::span(audio).subspan(239'999));
    engine->processBufferedAudio();
    state = engine->vocabularyBufferState();
    EXPECT_EQ(state.uncommittedTimings, 2u);
    std::string expected = streamingFramesText(182);
    expected.replace(expected.find("cube nettis"), 11, "Kubernetes");
    EXPECT_EQ(state.committedText, expected);  // the segment's leading space is kept
    const std::string transcript = streamingTrimmed(expected + streamingFramesText(184).substr(
                                                                   streamingFramesText(182).size()));
    EXPECT_EQ(engine->getPartialTranscript(), transcript);
    EXPECT_EQ(partials, (std::vector<std::string>{transcript}));
    // The audio now starts one second before the first uncommitted token (frame 182, 14.56 s).
    EXPECT_NEAR(static_cast<double>(state.audioStart), 216'960.0, 1.0);
    EXPECT_EQ(state.audioStart + state.audioSamples, 240'000);

    const auto replacements = engine->consumeVocabularyReplacements();
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_EQ(replacements[0].originalWord, "cube nettis");
    EXPECT_EQ(replacements[0].replacementWord, "Kubernetes");
    EXPECT_TRUE(replacements[0].shouldReplace);
    EXPECT_TRUE(engine->consumeVocabularyReplacements().empty());

    // finish commits everything that remains; the audio goes with the last timing.
    const std::string finished = engine->finish();
    EXPECT_EQ(finished.rfind(streamingTrimmed(expected), 0), 0u) << finished;
    state = engine->vocabularyBufferState();
    EXPECT_EQ(state.uncommittedTimings, 0u);
    EXPECT_EQ(state.audioSamples, 0);
    EXPECT_EQ(state.audioStart, 240'000);
    EXPECT_EQ(streamingTrimmed(state.committedText), finished);

    // reset keeps the session: the next stream is corrected again.
    engine->reset();
    EXPECT_TRUE(engine->isVocabularyBoostingActive());
    state = engine->vocabularyBufferState();
    EXPECT_EQ(state.audioStart, 0);
    EXPECT_EQ(state.audioSamples, 0);
    EXPECT_EQ(state.committedText, "");
    engine->appendSamples(audio);
    engine->processBufferedAudio();
    EXPECT_EQ(engine->vocabularyBufferState().committedText, expected);
    EXPECT_EQ(engine->consumeVocabularyReplacements().size(), 1u);
}

TEST(StreamingUnifiedVocabulary, ConfiguringMidStreamKeepsTheTextDecodedSoFar) {
    const StreamingVocabularySet set(streamingVocabularyPieces());
    auto engine = set.engine();
    engine->appendSamples(std::vector<float>(20'000, 0.0f));
    engine->processBufferedAudio();
    const std::string before = engine->getPartialTranscript();
    ASSERT_EQ(before, streamingTrimmed(streamingFramesText(12)));
    configureKubernetes(*engine);
    EXPECT_EQ(engine->getPartialTranscript(), before);
    auto state = engine->vocabularyBufferState();
    EXPECT_EQ(state.committedText, streamingFramesText(12));
    EXPECT_EQ(state.audioStart, 20'000);  // the next sample to arrive
    EXPECT_EQ(state.audioSamples, 0);
    EXPECT_EQ(state.uncommittedTimings, 0u);

    engine->appendSamples(std::vector<float>(2'560, 0.0f));
    engine->processBufferedAudio();
    state = engine->vocabularyBufferState();
    EXPECT_EQ(state.audioSamples, 2'560);
    EXPECT_EQ(state.uncommittedTimings, 2u);
    EXPECT_EQ(engine->getPartialTranscript(), streamingTrimmed(streamingFramesText(14)));
}

TEST(StreamingUnifiedVocabulary, WithoutUncommittedTimingsOneWindowOfAudioIsKept) {
    // Ids 71 and 72 have no piece: frames from 72 on give no timing.
    auto pieces = streamingVocabularyPieces(70);
    const StreamingVocabularySet set(pieces);
    auto engine = set.engine();
    engine->appendSamples(std::vector<float>(100'000, 0.0f));
    engine->processBufferedAudio();
    configureKubernetes(*engine);
    engine->appendSamples(std::vector<float>(100'000, 0.0f));
    engine->processBufferedAudio();
    const auto state = engine->vocabularyBufferState();
    EXPECT_EQ(state.uncommittedTimings, 0u);
    EXPECT_EQ(state.audioSamples, 94'720);
    EXPECT_EQ(state.audioStart, 200'000 - 94'720);
}

TEST(StreamingUnifiedVocabulary, FailedConfigurationChangesNothing) {
    const StreamingVocabularySet set(streamingVocabularyPieces());
    auto engine = set.engine();
    engine->appendSamples(std::vector<float>(20'000, 0.0f));
    engine->processBufferedAudio();
    const std::string before = engine->getPartialTranscript();
    // The models claim a folder without a tokenizer, and the rescorer needs one.
    tvtest::ScratchDir empty;
    const auto& m = streamingCtcFixture();
    const CtcModels models(m.melSpectrogram(), m.encoder(), m.configuration(), m.vocabulary(), m.variant(),
                           empty.path());
    EXPECT_THROW(engine->configureVocabularyBoosting(CustomVocabularyContext({}), models), CtcTokenizerError);
    EXPECT_FALSE(engine->isVocabularyBoostingActive());
    EXPECT_EQ(engine->vocabularyBufferState().committedText, "");
    EXPECT_EQ(engine->getPartialTranscript(), before);
}

}  // namespace streaming_unified_vocabulary_tests
}  // namespace ombrisonic

namespace ombrisonic {
namespace streaming_unified_vocabulary_tests {

TEST(StreamingUnifiedVocabulary, ResetsWhileSegmentsAreRescoredLeaveASoundStream) {
    const StreamingVocabularySet set(streamingVocabularyPieces());
    auto engine = set.engine();
    configureKubernetes(*engine);
    const auto audio = streamingKubernetesAudio();
    std::atomic<bool> done{false};
    std::thread resetter([&] {
        while (!done) {
            engine->reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    for (int round = 0; round < 3; ++round) {
        for (std::size_t offset = 0; offset < audio.size(); offset += 40'000) {
            engine->appendSamples(std::span(audio).subspan(offset, 40'000));
            engine->processBufferedAudio();
        }
    }
    done = true;
    resetter.join();
    // Whatever the interleaving, the stream after a reset commits exactly as a fresh one.
    engine->reset();
    engine->appendSamples(audio);
    engine->processBufferedAudio();
    std::string expected = streamingFramesText(182);
    expected.replace(expected.find("cube nettis"), 11, "Kubernetes");
    const auto state = engine->vocabularyBufferState();
    EXPECT_EQ(state.committedText, expected);
    EXPECT_EQ(state.uncommittedTimings, 2u);
    EXPECT_EQ(state.audioStart + state.audioSamples, 240'000);
}

}  // namespace streaming_unified_vocabulary_tests
}  // namespace ombrisonic
