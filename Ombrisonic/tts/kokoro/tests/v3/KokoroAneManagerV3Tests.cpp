/*
 * Drives the v3 manager from text or phonemes to audio against a release served by a test hub. The
 * fixture voices make durations predictable, so chunk sizes, pads and frame counts can be worked
 * out by hand. Text is cut into chunks, each chunk is synthesized and handed to a callback in
 * order, and a chunk too long for one pass is split and joined again. Log lines are counted to
 * show that loading and prewarming happen once.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"

#include "KokoroV3HubRelease.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using kokorov3test::HubRelease;

class KokoroAneManagerV3Test : public dltest::HubTest {
protected:
    // The base SetUp has to run first, as the lines below use the hub and the models directory.
    // The lexicon files must be in place before a test makes its manager.
    void SetUp() override {
        dltest::HubTest::SetUp();
        // A voice whose rows are all zero: predicted durations are id / 10.
        nlohmann::json rows;
        for (int n = 1; n <= 510; ++n) rows[std::to_string(n)] = std::vector<float>(256, 0.0f);
        hub.serveFile(HubRelease::repo, kokorov3test::baseRevision, "voices/am_zero.json",
                      dltest::FakeFile::of(rows.dump()));
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("g2p/english/kokoro"))) {
            dltest::writeFile(models / "kokoro" / entry.path().filename(), dltest::readFile(entry.path()));
        }
        // This small lexicon fixes the phonemes: "ab" reads as a, b and "cd" as c, d, so the tests
        // can state the expected strings exactly.
        dltest::writeFile(models / "kokoro/us_lexicon_cache.json",
                          R"({"lower": {"ab": ["a", "b"], "cd": ["c", "d"]}, "caseSensitive": {}})");
    }

    // The static route (source generator): a silent pad opens every chunk.
    std::unique_ptr<KokoroAneManager> manager(KokoroAneComputeUnits units = KokoroAneComputeUnits::aneTailGpu()) {
        auto made = std::make_unique<KokoroAneManager>(KokoroAneVariant::Case::english, std::nullopt, models, units,
                                                       nullptr, KokoroAneVersion::Case::v3,
                                                       KokoroAneVocoderPrecision::Case::automatic, true);
        // The stub answers nullopt to each call, so no result here depends on a real grammar
        // service.
        made->setGrammarCall([](std::string_view, std::string_view) { return std::nullopt; });
        return made;
    }

    HubRelease release{hub};
};

// Returns 25 quoted "a" entries separated by commas, ready to paste between the brackets of a JSON
// array. The first entry gets no separator.
std::string zzSymbols() {
    std::string out;
    for (int i = 0; i < 25; ++i) out += std::string(i ? ", " : "") + "\"a\"";
    return out;
}

// Looks at the first 600 samples, which is one acoustic frame. The result must hold at least that
// many, as the range is not checked.
bool openingIsSilent(const KokoroAneSynthesisResult& r) {
    return std::all_of(r.samples.begin(), r.samples.begin() + 600, [](float v) { return v == 0.0f; });
}

TEST_F(KokoroAneManagerV3Test, ChunksAfterTheFirstLoseTheirSilentOpening) {
    auto m = manager();
    m->setChunkPolicy(KokoroAneChunkPolicy::sentencePerChunk);
    std::vector<KokoroAneSynthesisResult> results;
    const auto whole = m->synthesizeChunks("ab. cd. ab.", std::nullopt, 1.0f,
                                           [&](KokoroAneSynthesisResult r) { results.push_back(std::move(r)); });
    // An ASSERT, because the lines below index into the vector.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].phonemes, "ab.");
    EXPECT_EQ(results[1].phonemes, "cd.");
    for (const auto& r : results) EXPECT_EQ(r.normalizedText, whole.normalizedText);
    // Three symbols: voice row 2, so the leading pad lasts 2 silent frames.
    EXPECT_TRUE(openingIsSilent(results[0]));
    EXPECT_EQ(results[0].predictedDurations.front(), 2);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(openingIsSilent(results[i])) << i;
        // The pad's duration becomes 0 but keeps its place in the list, so the first entry still
        // stands for the opening pad.
        EXPECT_EQ(results[i].predictedDurations.front(), 0) << i;
        // Samples and frame count must shrink together, at 600 samples a frame.
        EXPECT_EQ(results[i].samples.size(), std::size_t(results[i].acousticFrames) * 600);
    }
    // Chunks 0 and 2 hold the same text, so they differ by just the 2 frames of the removed pad.
    EXPECT_EQ(results[2].acousticFrames + 2, results[0].acousticFrames);
}

TEST_F(KokoroAneManagerV3Test, BudgetFollowsTheLargestBuckets) {
    auto m = manager();
    // Albert buckets up to 128, frame buckets up to 240: min(126, (240 - 25) / 2.5 x speed).
    EXPECT_EQ(m->chunkTokenBudget(1.0f), 86);
    // At double speed the frame side allows 86 * 2 = 172, so the Albert side decides: 128 less the
    // two pads is 126.
    EXPECT_EQ(m->chunkTokenBudget(2.0f), 126);
}

TEST_F(KokoroAneManagerV3Test, LongInputsWaitForTheBaseAlbert) {
    dltest::LogCapture log;
    auto m = manager(KokoroAneComputeUnits::allAne());
    // 130 symbols: 132 ids, above the largest Albert bucket (128).
    const auto result = m->synthesizeFromPhonemesDetailed(std::string(130, 'a'), std::string("am_zero"));
    EXPECT_EQ(result.inputIds.size(), 132u);
    // The vocabulary gives "a" the id 43, and 43 / 10 makes 4 frames in the zero voice. The two
    // pads add 2 frames together, for 522 in all.
    EXPECT_EQ(result.acousticFrames, 2 + 130 * 4);
    EXPECT_EQ(log.countStartingWith("Loaded the v3 base Albert in "), 1u);
}

TEST_F(KokoroAneManagerV3Test, FrameCapChunksTakeTheSplitPath) {
    auto m = manager();
    // The comma pause gives the split a place to cut.
    m->setPunctuationPauses({{",", std::chrono::milliseconds(200)}});
    // 51 symbols with a comma in the middle: voice row 50 adds 50 frames to every id.
    const std::string phonemes = std::string(25, 'a') + "," + std::string(25, 'a');
    // The two pads make 53 ids, and at 50 extra frames each that is at least 2650 frames. "ab"
    // picks voice row 1 and stays far below.
    EXPECT_TRUE(m->prepareV3Chunk(phonemes, std::nullopt, std::nullopt, 1.0f).exceedsFrameCap());
    EXPECT_FALSE(m->prepareV3Chunk("ab", std::nullopt, std::nullopt, 1.0f).exceedsFrameCap());
    const auto joined = m->synthesizePhonemeChunk(phonemes, std::nullopt, std::nullopt, std::nullopt, 1.0f);
    // The joined result reports the phonemes of the whole chunk, so the split does not show to the
    // caller.
    EXPECT_EQ(joined.phonemes, phonemes);
    EXPECT_EQ(joined.samples.size(), std::size_t(joined.acousticFrames) * 600);
    // Two passes, each with its two pads: 28 + 27 ids rather than 53.
    EXPECT_EQ(joined.inputIds.size(), 55u);
}

TEST_F(KokoroAneManagerV3Test, AFrameCapChunkIsDeliveredInItsTurn) {
    // "zz" reads as 25 "a": "zz, zz." is over the frame cap in one pass and splits at the comma.
    dltest::writeFile(models / "kokoro/us_lexicon_cache.json",
                      R"({"lower": {"ab": ["a", "b"], "cd": ["c", "d"], "zz": [)" + zzSymbols() +
                          R"(]}, "caseSensitive": {}})");
    // Made only after the lexicon is rewritten, so this manager can't have read the earlier one
    // without "zz".
    auto m = manager();
    m->setChunkPolicy(KokoroAneChunkPolicy::sentencePerChunk);
    m->setPunctuationPauses({{",", std::chrono::milliseconds(200)}});
    std::vector<std::string> delivered;
    // The long chunk sits between two short ones, so delivering it late or in two pieces would
    // change the list.
    m->synthesizeChunks("ab. zz, zz. cd.", std::nullopt, 1.0f,
                        [&](KokoroAneSynthesisResult r) { delivered.push_back(r.phonemes); });
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0], "ab.");
    EXPECT_EQ(delivered[1], std::string(25, 'a') + ", " + std::string(25, 'a') + ".");
    EXPECT_EQ(delivered[2], "cd.");
}

TEST_F(KokoroAneManagerV3Test, PrewarmRunsOnceAndBaseAlbertStartsInTheBackground) {
    dltest::LogCapture log;
    auto m = manager(KokoroAneComputeUnits::allAne());
    m->initialize(std::nullopt, KokoroAnePrewarm::all());
    EXPECT_EQ(log.countStartingWith("Prewarmed v3 stages (ms): Albert_128="), 1u);
    // The second call asks for less than the first already warmed, so it is skipped and logs that
    // instead.
    m->initialize(std::nullopt, KokoroAnePrewarm::stages());
    EXPECT_TRUE(log.contains("v3 stages already warm; prewarm skipped"));
    // Waits for the base Albert whether or not its background load is done; the count of one shows
    // that no second load was started.
    m->store().ensureBaseAlbert();
    EXPECT_EQ(log.countStartingWith("Loaded the v3 base Albert in "), 1u);
}

}  // namespace
}  // namespace ombrisonic
