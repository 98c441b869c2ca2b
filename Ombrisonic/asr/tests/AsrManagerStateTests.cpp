/*
 * Checks the parts of the recognizer that work before models are loaded: its defaults, vocabulary
 * lookups, handlers, progress stream, configuration and array caches. Most tests build a fresh
 * manager, set one piece of state and read it back through the public accessors. No test here
 * installs models, so the transcription calls are expected to end in a notInitialized error. The
 * array cache test also touches a cache shared by the whole process, so it compares counts taken
 * before and after.
 */
#include "ombrisonic/asr/AsrManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/MLArrayCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace ombrisonic {
namespace asr_manager_state_tests {

// Vocabulary pieces that begin a word carry this marker in front; pieces without it attach to the
// text before them. The marker becomes a space between words and disappears at the start of the
// text.
const std::string M = "\u2581";

ASRConfig configWithMelContext(std::optional<bool> melContext) {
    return ASRConfig{.melChunkContextOverride = melContext};
}

TEST(AsrManagerStateTest, WithoutModels) {
    const auto manager = std::make_shared<AsrManager>();
    EXPECT_FALSE(manager->isAvailable());
    EXPECT_EQ(manager->decoderLayerCount(), 2);
    EXPECT_TRUE(manager->usesMelChunkContext());
    EXPECT_TRUE(manager->encoderLadderSeconds().empty());
    EXPECT_EQ(manager->encoderOutputModel(), nullptr);
    EXPECT_EQ(manager->punctuationTokenIds(), (std::set<int>{7883, 7956, 8020}));
    EXPECT_FALSE(manager->asrModels().has_value());
    EXPECT_FALSE(manager->windowHandler());
}

TEST(AsrManagerStateTest, MelContextOverrideWins) {
    // An empty manager already answers true, so only the false case shows that the override is
    // really read.
    EXPECT_FALSE(std::make_shared<AsrManager>(configWithMelContext(false))->usesMelChunkContext());
    EXPECT_TRUE(std::make_shared<AsrManager>(configWithMelContext(true))->usesMelChunkContext());
}

TEST(AsrManagerStateTest, TokenIdsToText) {
    AsrManager manager;
    // Id 4 leaves no trace in the text and id 5 maps to an empty piece, so 1, 2, 3, 4 reads
    // "Hello, world".
    manager.setVocabulary({{1, M + "Hello"}, {2, ","}, {3, M + "world"}, {4, "<unk>"}, {5, ""}, {6, "a\tb\n"}});
    EXPECT_EQ(manager.tokenIdsToText(std::vector<int>{1, 2, 3, 4}), "Hello, world");
    EXPECT_EQ(manager.tokenIdsToText(std::vector<int>{}), "");
    EXPECT_EQ(manager.tokenIdsToText(std::vector<int>{99, 1, 5, 98}), "Hello");  // unknown ids vanish
    EXPECT_EQ(manager.tokenIdsToText(std::vector<int>{6}), "a\tb\n");          // line breaks stay
    // Unlike the joined text, the piece list keeps one entry per id: unknown id 99 becomes an
    // empty string, so positions still line up with the ids. The word marker is kept too.
    EXPECT_EQ(manager.tokenPieces(std::vector<int>{1, 99}), (std::vector<std::string>{M + "Hello", ""}));
}

TEST(AsrManagerStateTest, TrailingWord) {
    AsrManager manager;
    manager.setVocabulary({{1, M + "the"}, {2, M + "cat"}, {3, M + "sa"}, {4, "t"}, {5, "ing"}});
    // The last marked piece is "sa" at index 2 and "t" continues it, so two tokens stand before
    // the word "sat".
    EXPECT_EQ(manager.tokenCountBeforeTrailingWord(std::vector<int>{1, 2, 3, 4}, {}), 2);
    EXPECT_EQ(manager.trailingWordText(std::vector<int>{1, 2, 3, 4}), "sat");
    EXPECT_EQ(manager.trailingWordText(std::vector<int>{1, 5}), "theing");  // the only word start is the first piece
    EXPECT_TRUE(manager.startsWithWordContinuation(std::vector<std::string>{"", "ing"}));
}

TEST(AsrManagerStateTest, CleanupKeepsVocabularyAndTranscriptionFails) {
    AsrManager manager;
    manager.setVocabulary({{1, M + "hi"}});
    // The vocabulary has to survive cleanup, because ids that were already decoded may still be
    // turned into text.
    manager.cleanup();
    EXPECT_EQ(manager.tokenIdsToText(std::vector<int>{1}), "hi");
    TdtDecoderState state(2);
    const std::vector<float> samples(16000, 0.0F);
    try {
        manager.transcribe(std::span<const float>(samples), state);
        // FAIL() returns from the test, so a call that comes back without throwing is reported
        // instead of passing unnoticed.
        FAIL() << "expected notInitialized";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::notInitialized);
    }
}

TEST(AsrManagerStateTest, DiskBackedWithoutModelsFailsBeforeTouchingTheFile) {
    const auto manager = std::make_shared<AsrManager>();
    try {
        // The path does not exist, so getting notInitialized and not a file error shows that the
        // models are checked first.
        manager->transcribeDiskBacked("/nonexistent/recording.wav");
        FAIL() << "expected notInitialized";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::notInitialized);
    }
}

TEST(AsrManagerStateTest, PredictionOptionsAreCreatedOnce) {
    AsrManager manager;
    EXPECT_TRUE(manager.predictionOptions().outputBackings.empty());
    EXPECT_TRUE(manager.predictionOptions().outputBackings.empty());
}

TEST(AsrManagerStateTest, WindowHandlerIsStoredAndCleared) {
    AsrManager manager;
    int calls = 0;
    // The lambda adds the window's index instead of counting calls, so one call with index 3
    // leaves 3.
    manager.setWindowHandler([&calls](const AsrManager::WindowProgress& progress) { calls += static_cast<int>(progress.index); });
    ASSERT_TRUE(manager.windowHandler());
    manager.windowHandler()({3, 4, 0.0, 1.0, "x"});
    EXPECT_EQ(calls, 3);
    manager.setWindowHandler(nullptr);
    EXPECT_FALSE(manager.windowHandler());
}

TEST(AsrManagerStateTest, ProgressHandlerClampsAndHoldsTheManagerWeakly) {
    auto manager = std::make_shared<AsrManager>();
    const auto stream = manager->transcriptionProgressStream();
    const auto handler = manager->makeProgressHandler();
    handler(1.4);
    handler(-0.2);
    handler(0.5);
    // The stream has to be finished before it is drained: the loop below ends only when receive()
    // returns an empty optional.
    manager->progressEmitter().finish();
    std::vector<double> values;
    while (auto value = stream->receive()) values.push_back(*value);
    // The first 0.0 and the last 1.0 come from the stream's start and finish. Between them 1.4 is
    // clamped to 1.0, -0.2 to 0.0, and 0.5 passes unchanged.
    EXPECT_EQ(values, (std::vector<double>{0.0, 1.0, 0.0, 0.5, 1.0}));

    std::weak_ptr<AsrManager> weak = manager;
    manager.reset();
    // The handler and the stream are both still alive here, so expiry proves that neither owns the
    // manager. An owning handler would keep the recognizer alive as long as a caller held it.
    EXPECT_TRUE(weak.expired());
    handler(0.3);  // the recognizer is gone: nothing happens
}

TEST(AsrManagerStateTest, KeepsTheValidatedConfiguration) {
    // Designated initializers store the values as given, so the raised values read back below (0
    // to 1, 0.1 to 0.5) are the manager's doing.
    const AsrManager manager(ASRConfig{.parallelChunkConcurrency = 0, .seamGapRepairMinGapSeconds = 0.1});
    EXPECT_EQ(manager.config().parallelChunkConcurrency, 1);
    EXPECT_EQ(manager.config().seamGapRepairMinGapSeconds, 0.5);
}

TEST(AsrManagerStateTest, ResetEmptiesOnlyItsOwnArrayCache) {
    using platform::ml::DataType;
    const MLArrayCache::CacheKey window{{1, 240000}, DataType::float32};
    const MLArrayCache::CacheKey other{{3, 7}, DataType::float32};
    // Arrays another engine keeps in the process-wide cache.
    MLArrayCache::shared().returnArray(MLArrayCache::shared().getArray(other.shape, other.dataType));
    // The shared cache may already hold arrays of this shape from elsewhere in the process, so
    // later checks compare with this count and not with a fixed number.
    const std::size_t othersBefore = MLArrayCache::shared().cachedCount(other);
    ASSERT_GT(othersBefore, 0u);

    AsrManager first;
    AsrManager second;
    // Without this check, a zero count after reset could simply mean that the cache had been empty
    // all along.
    ASSERT_GT(first.arrayCache().cachedCount(window), 0u);  // pre-warmed
    second.reset();
    EXPECT_EQ(second.arrayCache().cachedCount(window), 0u);
    EXPECT_GT(first.arrayCache().cachedCount(window), 0u);
    EXPECT_EQ(MLArrayCache::shared().cachedCount(other), othersBefore);
    first.cleanup();
    EXPECT_EQ(MLArrayCache::shared().cachedCount(other), othersBefore);
}

}  // namespace asr_manager_state_tests
}  // namespace ombrisonic
