#include "ombrisonic/foundation/MLArrayCache.h"

#include <gtest/gtest.h>

#include "ombrisonic/foundation/ANEMemoryUtils.h"

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;
using Shape = std::vector<std::int64_t>;

std::shared_ptr<MultiArray> make(const Shape& shape, DataType type = DataType::float32) {
    return ANEMemoryUtils::createAlignedArray(shape, type, true);
}

TEST(MLArrayCache, GetArrayReusesReturnedArraysWithoutClearingThem) {
    MLArrayCache cache;
    auto fresh = cache.getArray({2, 5}, DataType::float32);
    EXPECT_EQ(fresh->strides(), (Shape{16, 1}));
    for (std::int64_t i = 0; i < fresh->count(); ++i) ASSERT_EQ(fresh->value(i), 0.0);
    fresh->setValue(0, 42.0);
    cache.returnArray(fresh);
    EXPECT_EQ(cache.cachedCount({{2, 5}, DataType::float32}), 1u);
    auto reused = cache.getArray({2, 5}, DataType::float32);
    EXPECT_EQ(reused, fresh);
    EXPECT_EQ(reused->value(0), 42.0);
    EXPECT_EQ(cache.cachedCount({{2, 5}, DataType::float32}), 0u);
    EXPECT_NE(cache.getArray({2, 5}, DataType::float32), fresh);  // the list is empty again
    EXPECT_NE(cache.getArray({2, 5}, DataType::float16)->dataType(), DataType::float32);
}

TEST(MLArrayCache, PerKeyLimitShrinksAsKeysGrow) {
    MLArrayCache cache;
    for (int i = 0; i < 150; ++i) cache.returnArray(make({3}));
    EXPECT_EQ(cache.cachedCount({{3}, DataType::float32}), 100u);

    MLArrayCache four;
    for (const Shape& shape : {Shape{1}, Shape{2}, Shape{3}, Shape{4}}) four.returnArray(make(shape));
    for (int i = 0; i < 40; ++i) four.returnArray(make({1}));
    EXPECT_EQ(four.keyCount(), 4u);
    EXPECT_EQ(four.cachedCount({{1}, DataType::float32}), 25u);
}

TEST(MLArrayCache, PrewarmSplitsOneHundredArraysAcrossRequests) {
    struct Case {
        std::size_t requests;
        std::size_t perKey;
    } cases[] = {{1, 5}, {2, 5}, {30, 3}, {100, 1}, {101, 0}};
    for (const auto& c : cases) {
        MLArrayCache cache;
        std::vector<std::pair<Shape, DataType>> requests;
        for (std::size_t i = 0; i < c.requests; ++i) requests.push_back({{1, static_cast<std::int64_t>(i + 1)}, DataType::float32});
        cache.prewarm(requests);
        EXPECT_EQ(cache.keyCount(), c.requests);
        EXPECT_EQ(cache.cachedCount({{1, 1}, DataType::float32}), c.perKey) << c.requests;
        EXPECT_EQ(cache.cachedCount({{1, static_cast<std::int64_t>(c.requests)}, DataType::float32}), c.perKey);
    }
}

TEST(MLArrayCache, PrewarmSkipsFailedRequestsAndReplacesLists) {
    MLArrayCache cache;
    for (int i = 0; i < 9; ++i) cache.returnArray(make({8}));
    cache.prewarm({{{8}, DataType::float32}, {{1LL << 40, 1LL << 30}, DataType::float32}, {{-1}, DataType::int32}});
    EXPECT_EQ(cache.cachedCount({{8}, DataType::float32}), 5u);  // replaced, 100 / 3 capped at 5
    EXPECT_EQ(cache.cachedCount({{1LL << 40, 1LL << 30}, DataType::float32}), 0u);
    EXPECT_EQ(cache.keyCount(), 1u);
    cache.clear();
    EXPECT_EQ(cache.keyCount(), 0u);
}

TEST(MLArrayCache, SharedIsOneInstance) { EXPECT_EQ(&MLArrayCache::shared(), &MLArrayCache::shared()); }

}  // namespace
}  // namespace ombrisonic
