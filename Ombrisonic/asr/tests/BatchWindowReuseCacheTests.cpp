// The bounded window reuse cache: capacity, recency, key equality and counters.

#include "ombrisonic/asr/BatchWindowReuseCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ombrisonic {
namespace {

using Key = BatchWindowReuseCache::Key;
using Value = BatchWindowReuseCache::Value;

// Holds the model for as long as the test runs, so keys made from one fixture share a live model.
// What counts is the object and not the number in it, as the test with a second model of value 7
// shows.
struct Fixture {
    std::shared_ptr<const int> model = std::make_shared<const int>(7);

    Key key(std::vector<float> samples) const { return Key::make(model, samples); }
};

// The second list is derived from the token, so a hit can be traced to the call that stored it:
// token 1 is stored as {1}, {2}, {0.5}, {1}.
void store(BatchWindowReuseCache& cache, const Key& key, std::int64_t token) {
    cache.store({token}, {token * 2}, {0.5f}, {1}, key);
}

TEST(BatchWindowReuseCacheTest, CapacityIsClampedToOneToThirtyTwo) {
    // Pairs of requested and resulting capacity. Zero and negative requests become 1, and 100 is
    // cut to 32.
    const std::pair<std::int64_t, std::int64_t> cases[]{{0, 1}, {1, 1}, {2, 2}, {32, 32}, {100, 32}, {-5, 1}};
    for (const auto& [asked, capacity] : cases) {
        EXPECT_EQ(BatchWindowReuseContext(asked).cache()->maximumEntries(), capacity) << asked;
    }
}

TEST(BatchWindowReuseCacheTest, LeastRecentlyUsedIsEvicted) {
    const Fixture f;
    BatchWindowReuseContext context(2);
    BatchWindowReuseCache& cache = *context.cache();
    const Key a = f.key({1.0f});
    const Key b = f.key({2.0f});
    const Key c = f.key({3.0f});
    store(cache, a, 1);
    store(cache, b, 2);
    ASSERT_TRUE(cache.lookup(a).has_value());  // a becomes the most recent
    store(cache, c, 3);                        // evicts b
    EXPECT_FALSE(cache.lookup(b).has_value());
    const std::optional<Value> hit = cache.lookup(a);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(*hit, (Value{{1}, {2}, {0.5f}, {1}}));
    // Two hits on a, one miss on b, two entries left, and 8 bytes of audio: each of the two held
    // keys has a single 4-byte float.
    EXPECT_EQ(context.statistics(), (BatchWindowReuseContext::Statistics{2, 1, 2, 8}));
}

TEST(BatchWindowReuseCacheTest, StoringAgainReplacesTheValueInPlace) {
    const Fixture f;
    BatchWindowReuseCache cache(2);
    const Key a = f.key({1.0f});
    const Key b = f.key({2.0f});
    store(cache, a, 1);
    store(cache, b, 2);
    store(cache, a, 9);  // a is now the most recent; b goes first
    // Storing under a held key adds no entry, so nothing was evicted by the third call.
    EXPECT_EQ(cache.statistics().entries, 2);
    store(cache, f.key({3.0f}), 3);
    EXPECT_FALSE(cache.lookup(b).has_value());
    EXPECT_EQ(cache.lookup(a)->tokens, (std::vector<std::int64_t>{9}));
}

TEST(BatchWindowReuseCacheTest, KeysDifferInAnyField) {
    const Fixture f;
    BatchWindowReuseCache cache(32);
    Key base = f.key({0.25f, 0.5f});
    store(cache, base, 1);

    Key withLanguage = base;
    withLanguage.language = "en";
    // The nearest larger float differs only in its last bit, so samples are matched exactly and
    // not within a tolerance.
    Key otherByte = f.key({0.25f, std::nextafter(0.5f, 1.0f)});
    Key otherModel = Key::make(std::make_shared<const int>(7), std::vector<float>{0.25f, 0.5f});
    Key flushed = base;
    flushed.flushPendingTokens = false;
    Key emitting = base;
    emitting.emitTokensAfterFrame = 0;
    for (const Key* other : {&withLanguage, &otherByte, &otherModel, &flushed, &emitting}) {
        EXPECT_FALSE(*other == base);
        // Equality and lookup are checked separately, because a lookup could go wrong even where
        // the comparison is right.
        EXPECT_FALSE(cache.lookup(*other).has_value());
    }
    // A key built afresh from equal samples hits, so matching goes by content, and the misses
    // above left the entry in place.
    EXPECT_TRUE(cache.lookup(f.key({0.25f, 0.5f})).has_value());
}

TEST(BatchWindowReuseCacheTest, EmptyDecodesAreHitsAndEmptyCachesCountMisses) {
    const Fixture f;
    BatchWindowReuseCache cache(4);
    EXPECT_FALSE(cache.lookup(f.key({1.0f})).has_value());
    EXPECT_EQ(cache.statistics(), (BatchWindowReuseCache::Statistics{0, 1, 0, 0}));
    cache.store({}, {}, {}, {}, f.key({1.0f}));
    const std::optional<Value> hit = cache.lookup(f.key({1.0f}));
    // An empty decode is a valid answer. The optional tells it from a miss, so callers must test
    // has_value and not whether the token list is empty.
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(hit->tokens.empty());
    EXPECT_EQ(cache.statistics().hits, 1);
}

TEST(BatchWindowReuseCacheTest, PcmBytesSumTheHeldKeys) {
    const Fixture f;
    BatchWindowReuseCache cache(4);
    store(cache, f.key(std::vector<float>(240000, 0.0f)), 1);
    store(cache, f.key(std::vector<float>(1280, 0.0f)), 2);
    // 240,000 and 1,280 samples make 241,280 floats of 4 bytes, which is 965,120.
    EXPECT_EQ(cache.statistics().pcmBytes, 965120);
}

TEST(BatchWindowReuseCacheTest, AKeyOfAModelThatIsGoneMatchesNothingNew) {
    BatchWindowReuseCache cache(4);
    auto model = std::make_shared<const int>(1);
    store(cache, Key::make(model, std::vector<float>{1.0f}), 1);
    const void* address = model.get();
    model.reset();
    // A new object, possibly at the same address, is a different model.
    auto replacement = std::make_shared<const int>(1);
    Key key = Key::make(replacement, std::vector<float>{1.0f});
    // Writing the old address into the new key brings about the address clash whatever the
    // allocator does. The lookup must still miss, so the address alone cannot decide that two
    // models are the same.
    key.modelAddress = address;
    EXPECT_FALSE(cache.lookup(key).has_value());
}

}  // namespace
}  // namespace ombrisonic
