/*
 * Checks the encoder caches a stream starts with and the ones it reads back from a prediction,
 * then the table of chunk sizes. The cache tests create arrays through EncoderCacheManager and
 * inspect shape, type and contents, while allZero does the element check for them. The chunk size
 * test needs no model and compares each listed size with one row of expected values.
 */
#include "ombrisonic/asr/streaming/EncoderCacheManager.h"
#include "ombrisonic/asr/streaming/NemotronChunkSize.h"

#include "platform/ml/ModelError.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

// Stops at the first element that differs from zero; a NaN differs too, so it fails the check. An
// array without elements passes.
bool allZero(const MultiArray& array) {
    for (std::int64_t i = 0; i < array.count(); ++i) {
        if (array.value(i) != 0.0) return false;
    }
    return true;
}

TEST(EncoderCacheManager, EndOfUtteranceCachesAreZeroInTheirShapes) {
    const auto caches = EncoderCacheManager::createInitialCaches(
        {.channelShape = {17, 1, 70, 512}, .timeShape = {17, 1, 512, 8}, .lenShape = {1}});
    EXPECT_EQ(caches.channel->shape(), (std::vector<std::int64_t>{17, 1, 70, 512}));
    // 17 * 1 * 70 * 512 = 609280, and for the time cache below 17 * 1 * 512 * 8 = 69632.
    EXPECT_EQ(caches.channel->count(), 609280);
    EXPECT_EQ(caches.channel->dataType(), DataType::float32);
    EXPECT_EQ(caches.time->shape(), (std::vector<std::int64_t>{17, 1, 512, 8}));
    EXPECT_EQ(caches.time->count(), 69632);
    EXPECT_EQ(caches.time->dataType(), DataType::float32);
    EXPECT_EQ(caches.len->shape(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(caches.len->dataType(), DataType::int32);
    EXPECT_TRUE(allZero(*caches.channel));
    EXPECT_TRUE(allZero(*caches.time));
    EXPECT_EQ(caches.len->data<std::int32_t>()[0], 0);
}

TEST(EncoderCacheManager, ZeroArrayOfAnyType) {
    for (const DataType type : {DataType::float16, DataType::float32, DataType::float64, DataType::int32}) {
        const auto array = EncoderCacheManager::createZeroArray({2, 1, 3}, type);
        EXPECT_EQ(array->dataType(), type);
        EXPECT_EQ(array->shape(), (std::vector<std::int64_t>{2, 1, 3}));
        EXPECT_TRUE(allZero(*array));
    }
    // A negative dimension must be refused, both for a single array and, below, when just one of
    // the three cache shapes has it.
    EXPECT_THROW(EncoderCacheManager::createZeroArray({2, -1}, DataType::float32), platform::ml::ModelError);
    EXPECT_THROW(EncoderCacheManager::createInitialCaches({.channelShape = {1}, .timeShape = {-3}, .lenShape = {1}}),
                 platform::ml::ModelError);
}

TEST(EncoderCacheManager, ReadsTheCachesAPredictionReturned) {
    const auto channel = EncoderCacheManager::createZeroArray({1, 2}, DataType::float32);
    const auto len = EncoderCacheManager::createZeroArray({1}, DataType::int32);
    // Leaves out "new_time" on purpose: a missing output has to come back as a null pointer
    // without hiding the two that are present.
    const platform::ml::DictionaryFeatureProvider output({{"new_channel", channel}, {"new_len", len}});

    const auto found = EncoderCacheManager::extractCachesFromOutput(output, "new_channel", "new_time", "new_len");
    // Compares pointers, so the result must be the very array the prediction holds, not an equal
    // copy.
    EXPECT_EQ(found.channel, channel);
    EXPECT_EQ(found.time, nullptr);
    EXPECT_EQ(found.len, len);

    const auto none = EncoderCacheManager::extractCachesFromOutput(output, "a", "b", "c");
    EXPECT_EQ(none.channel, nullptr);
    EXPECT_EQ(none.time, nullptr);
    EXPECT_EQ(none.len, nullptr);
}

struct ChunkSizeCase {
    NemotronChunkSize size;
    std::int64_t rawValue;
    Repo repo;
    std::string folder;
    std::string subdirectory;
};

TEST(NemotronChunkSize, Table) {
    const std::vector<ChunkSizeCase> table{
        {NemotronChunkSize::ms2240, 2240, Repo::nemotronStreaming2240, "nemotron-streaming/2240ms", "nemotron_coreml_2240ms"},
        {NemotronChunkSize::ms1120, 1120, Repo::nemotronStreaming1120, "nemotron-streaming/1120ms", "nemotron_coreml_1120ms"},
        {NemotronChunkSize::ms560, 560, Repo::nemotronStreaming560, "nemotron-streaming/560ms", "nemotron_coreml_560ms"},
    };
    const auto all = NemotronChunkSize::allCases();
    // Has to stop the test on a mismatch, as the loop indexes both lists with the same i. The rows
    // must therefore stand in the order of allCases.
    ASSERT_EQ(all.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ChunkSizeCase& row = table[i];
        EXPECT_EQ(all[i], row.size);
        EXPECT_EQ(row.size.rawValue(), row.rawValue);
        EXPECT_EQ(row.size.repo(), row.repo);
        EXPECT_EQ(row.size.repo().folderName(), row.folder);
        EXPECT_EQ(row.size.subdirectory(), row.subdirectory);
        EXPECT_EQ(NemotronChunkSize::fromRawValue(row.rawValue), row.size);
    }
    // Near misses of valid values: 2241 is one above a size and -560 is a size with its sign
    // turned, so neither rounding nor dropping the sign is allowed.
    for (const std::int64_t other : {0, 320, -560, 2241}) {
        EXPECT_EQ(NemotronChunkSize::fromRawValue(other), std::nullopt) << other;
    }
    // Equal elements would collapse in the set, so a count of three shows that the sizes differ
    // from one another under hash and equality.
    const std::unordered_set<NemotronChunkSize> set(all.begin(), all.end());
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace ombrisonic
