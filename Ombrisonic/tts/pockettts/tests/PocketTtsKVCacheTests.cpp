/*
 * Tests the KV cache state by itself, without running a model: capacity limits, empty states,
 * restoring voice snapshots, copying, and exchanging arrays with a model's inputs and outputs. A
 * state holds one cache array and one position counter per layer, plus separate value caches in
 * the split layout. All counters must agree, since together they stand for one position. Because
 * arrays are held by shared pointers, many checks compare addresses as well as contents, to show
 * who owns the storage.
 */
#include "ombrisonic/tts/pockettts/PocketTtsKVCache.h"

#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrisonic {
namespace {

namespace S = PocketTtsSynthesizer;
using platform::ml::DataType;
using platform::ml::MultiArray;

// Reduces an action to a string: the payload of a PocketTTSError, or "passed". Other exceptions
// are not caught and fail the test.
std::string kvFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const PocketTTSError& error) {
        return error.payload();
    }
    return "passed";
}

// Builds a snapshot whose offset is independent of its length, so that tests can tell which of the
// two sets the position.
PocketTtsVoiceCacheSnapshot kvSnapshot(std::int64_t layers, std::int64_t length, std::int64_t offset) {
    PocketTtsVoiceCacheSnapshot value;
    value.cacheSeqLen = length;
    for (std::int64_t i = 0; i < layers; ++i) {
        std::vector<float> cache(static_cast<std::size_t>(2 * length * 1024));
        // The first half of each layer is the key plane, filled with 1, and the second half the
        // value plane, filled with 2. For length 3 that is 3072 floats each.
        for (std::size_t k = 0; k < cache.size(); ++k) cache[k] = k < cache.size() / 2 ? 1.0f : 2.0f;
        value.layers.push_back({cache, offset});
    }
    return value;
}

TEST(PocketTtsKVCacheTest, CapacityBounds) {
    // The limit is inclusive: position plus request may reach 512 but not 513.
    EXPECT_EQ(kvFailure([] { S::checkKVCapacity(512, 0); }), "passed");
    EXPECT_EQ(kvFailure([] { S::checkKVCapacity(0, 512); }), "passed");
    EXPECT_EQ(kvFailure([] { S::checkKVCapacity(500, 13); }),
              "PocketTTS KV cache capacity exceeded: position 500, requested 13 additional position(s), capacity 512");
    EXPECT_NE(kvFailure([] { S::checkKVCapacity(512, 1); }), "passed");
    // A negative request is refused although 3 - 1 would fit, and so is a negative position.
    EXPECT_NE(kvFailure([] { S::checkKVCapacity(3, -1); }), "passed");
    EXPECT_NE(kvFailure([] { S::checkKVCapacity(-1, 0); }), "passed");
}

TEST(PocketTtsKVCacheTest, PositionsAndEmptyStates) {
    const auto none = S::makeEmptyKVCacheState(0, false);
    EXPECT_TRUE(none.caches.empty() && none.positions.empty());
    // With no layers there is no counter to read, which is an error and not position 0.
    EXPECT_EQ(kvFailure([&] { S::kvCachePosition(none.positions); }), "PocketTTS KV cache state has no position counters");

    auto state = S::makeEmptyKVCacheState(2, false);
    EXPECT_EQ(S::kvCachePosition(state.positions), 0);
    // Two planes of 512 slots, each slot being 16 x 64 = 1024 floats.
    EXPECT_EQ(state.caches[0]->shape(), (std::vector<std::int64_t>{2, 1, 512, 16, 64}));
    state.positions[0]->setValue(0, 10);
    state.positions[1]->setValue(0, 11);
    EXPECT_EQ(kvFailure([&] { S::kvCachePosition(state.positions); }), "PocketTTS KV cache layer positions are inconsistent");
    // Neither NaN nor infinity is a position, and 3e9 and -3e9 lie outside the range of a 32-bit
    // int. The other counter still holds 11, so the message also shows that a bad value is
    // reported before the mismatch.
    for (const double bad : {std::nan(""), static_cast<double>(INFINITY), 3e9, -3e9}) {
        state.positions[0]->setValue(0, bad);
        EXPECT_EQ(kvFailure([&] { S::kvCachePosition(state.positions); }),
                  "PocketTTS KV cache position counter is not a valid position")
            << bad;
    }
    const auto split = S::makeEmptyKVCacheState(1, true);
    ASSERT_TRUE(split.vCaches.has_value());
    // The split layout has no leading plane dimension because the values live in vCaches.
    EXPECT_EQ(split.caches[0]->shape(), (std::vector<std::int64_t>{1, 512, 16, 64}));
}

TEST(PocketTtsKVCacheTest, RestoresSnapshots) {
    const auto combined = S::restoreKVCacheState(kvSnapshot(2, 3, 37), 2, false);
    // The position comes from the offset 37, not from the 3 slots that the snapshot holds.
    EXPECT_EQ(S::kvCachePosition(combined.positions), 37);
    const auto* data = combined.caches[1]->data<float>();
    // Three slots are 3072 floats per plane. The value plane must start at 524288, not directly
    // after the short key data, and the rest of each plane must be zero.
    EXPECT_EQ(data[3 * 1024 - 1], 1.0f);
    EXPECT_EQ(data[3 * 1024], 0.0f);
    EXPECT_EQ(data[524288], 2.0f);
    EXPECT_EQ(data[524288 + 3 * 1024], 0.0f);
    const auto split = S::restoreKVCacheState(kvSnapshot(1, 3, 37), 1, true);
    EXPECT_EQ((*split.vCaches)[0]->data<float>()[0], 2.0f);
    EXPECT_EQ(split.caches[0]->data<float>()[0], 1.0f);

    EXPECT_EQ(kvFailure([] { S::restoreKVCacheState(kvSnapshot(2, 3, 3), 6, false); }),
              "voice snapshot layer count 2 != model layer count 6");
    // A snapshot may fill the cache completely; 513 slots are one too many.
    EXPECT_EQ(kvFailure([] { S::restoreKVCacheState(kvSnapshot(1, 512, 3), 1, false); }), "passed");
    EXPECT_EQ(kvFailure([] { S::restoreKVCacheState(kvSnapshot(1, 513, 3), 1, false); }),
              "voice snapshot seqLen 513 exceeds model capacity 512");
    auto short1 = kvSnapshot(2, 3, 3);
    // The layer should have 2 x 3 x 1024 = 6144 floats; one fewer is refused, and the message
    // names the layer.
    short1.layers[1].cache.pop_back();
    EXPECT_EQ(kvFailure([&] { S::restoreKVCacheState(short1, 2, false); }),
              "voice snapshot layer 1 has 6143 floats, expected 6144");
    // A snapshot of length 0 is valid and leaves the cache zeroed.
    const auto zero = S::restoreKVCacheState(kvSnapshot(1, 0, 0), 1, false);
    EXPECT_EQ(zero.caches[0]->data<float>()[0], 0.0f);
}

TEST(PocketTtsKVCacheTest, CopiesOwnTheirStorage) {
    S::KVCacheState state;
    state.caches.push_back(std::make_shared<MultiArray>(std::vector<std::int64_t>{2, 3}, DataType::float16));
    state.caches[0]->setValue(5, 1.5);
    // Present but empty value caches must stay distinct from absent ones when copied.
    state.vCaches.emplace();
    state.positions.push_back(std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::float32));
    state.positions[0]->setValue(0, 4);
    auto copy = S::copyKVCacheState(state);
    EXPECT_EQ(copy.caches[0]->dataType(), DataType::float16);
    EXPECT_EQ(copy.caches[0]->shape(), state.caches[0]->shape());
    EXPECT_EQ(copy.caches[0]->value(5), 1.5);
    EXPECT_TRUE(copy.vCaches.has_value() && copy.vCaches->empty());
    copy.caches[0]->setValue(5, 3.0);
    // The write above tests the array contents, and this replacement tests the list of pointers;
    // neither may reach the original.
    copy.positions[0] = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::float32);
    EXPECT_EQ(state.caches[0]->value(5), 1.5);
    EXPECT_EQ(S::kvCachePosition(state.positions), 4);

    // A plain copy is as deep, and leaves the spares behind.
    state.spares["x"] = state.caches[0];
    S::KVCacheState plain = state;
    EXPECT_NE(plain.caches[0], state.caches[0]);
    EXPECT_EQ(plain.caches[0]->value(5), 1.5);
    EXPECT_TRUE(plain.spares.empty());
    // Assignment must copy as deeply as construction does. The 3 shows that the old contents of
    // plain were replaced.
    plain = copy;
    EXPECT_NE(plain.caches[0], copy.caches[0]);
    EXPECT_EQ(plain.caches[0]->value(5), 3.0);
}

TEST(PocketTtsKVCacheTest, AssigningCopiesIntoTheTargetsOwnArrays) {
    auto source = S::restoreKVCacheState(kvSnapshot(2, 3, 37), 2, true);
    auto target = S::makeEmptyKVCacheState(2, true);
    // Plain pointers are used on purpose: a shared_ptr would count as another holder, and the
    // array would be replaced like the shared counter below.
    const auto* keys = target.caches[1].get();
    const auto* values = target.vCaches->at(1).get();
    const auto shared = target.positions[0];  // held elsewhere: replaced, never written
    S::assignKVCacheState(target, source);
    EXPECT_EQ(target.caches[1].get(), keys);
    EXPECT_EQ(target.vCaches->at(1).get(), values);
    // Writing into the shared counter would change it for its other holder, so the target gets a
    // new array, which must not be the source's either.
    EXPECT_NE(target.positions[0], shared);
    EXPECT_NE(target.positions[0], source.positions[0]);
    EXPECT_EQ(shared->value(0), 0.0);
    EXPECT_EQ(S::kvCachePosition(target.positions), 37);
    // This is the last float of the three restored slots, so the whole value range was copied.
    EXPECT_EQ(target.vCaches->at(1)->value(3 * 1024 - 1), 2.0);
    // The target owns its arrays, so writing to one leaves the source at 1.
    target.caches[1]->setValue(0, 9.0);
    EXPECT_EQ(source.caches[1]->value(0), 1.0);
    // A combined source drops the value caches; other shapes get new arrays.
    S::assignKVCacheState(target, S::makeEmptyKVCacheState(1, false));
    EXPECT_FALSE(target.vCaches.has_value());
    ASSERT_EQ(target.caches.size(), 1u);
    EXPECT_EQ(target.caches[0]->shape(), (std::vector<std::int64_t>{2, 1, 512, 16, 64}));
}

TEST(PocketTtsKVCacheTest, BindsAndRefreshes) {
    auto state = S::makeEmptyKVCacheState(2, false);
    platform::ml::FeatureDictionary inputs;
    S::addKVCacheInputs(inputs, state, 2);
    // Two layers with one cache and one position each give four inputs.
    EXPECT_EQ(inputs.size(), 4u);
    // The dictionary refers to the state's own array and not to a copy.
    EXPECT_EQ(inputs.at("cache1").multiArrayValue(), state.caches[1]);
    // Asking for more layers than the state has must fail instead of binding only some of them.
    EXPECT_NE(kvFailure([&] { S::addKVCacheInputs(inputs, state, 3); }), "passed");

    const auto keys = PocketTtsLayerKeys::splitCacheKeys(2, false);
    platform::ml::FeatureDictionary outputs;
    for (int i = 0; i < 2; ++i) {
        // One-element arrays are enough, because the update is tested for output names and for
        // which array it takes over.
        outputs.emplace("new_k_cache" + std::to_string(i), S::makeZeroedArray({1}).first);
        outputs.emplace("new_position" + std::to_string(i), S::makeZeroedArray({1}).first);
    }
    // Combined state from split keys: the value outputs are still required.
    EXPECT_EQ(kvFailure([&] { S::updateKVCacheState(platform::ml::DictionaryFeatureProvider(outputs), keys, "cond_step", state); }),
              "Missing cond_step v-cache output: new_v_cache0");
    for (int i = 0; i < 2; ++i) outputs.emplace("new_v_cache" + std::to_string(i), S::makeZeroedArray({1}).first);
    S::updateKVCacheState(platform::ml::DictionaryFeatureProvider(outputs), keys, "cond_step", state);
    EXPECT_FALSE(state.vCaches.has_value());
    // The state now holds the very array that the model returned, so nothing is copied.
    EXPECT_EQ(state.caches[1], outputs.at("new_k_cache1").multiArrayValue());
    outputs.erase("new_position1");
    // The model name passed in appears in the message, which tells the two users of this function
    // apart.
    EXPECT_EQ(kvFailure([&] { S::updateKVCacheState(platform::ml::DictionaryFeatureProvider(outputs), keys, "flowlm_step", state); }),
              "Missing flowlm_step position output: new_position1");
}

TEST(PocketTtsKVCacheTest, ArrayBuilders) {
    const std::vector<float> values{1, 2, 3, 4, 5};
    const auto row = S::makeConditioningArray(values, 2, 3);
    EXPECT_EQ(row->shape(), (std::vector<std::int64_t>{1, 1, 3}));
    // Three values from offset 2 are 3, 4 and 5.
    EXPECT_EQ(row->value(2), 5.0);
    // Offset 3 plus three values would end at 6, past the five that exist.
    EXPECT_NE(kvFailure([&] { S::makeConditioningArray(values, 3, 3); }), "passed");
    // Takes the first two of 3, 4, 5, so the last element is 4.
    const auto flat = S::makeRowArray(*row, 2);
    EXPECT_EQ(flat->shape(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(flat->value(1), 4.0);
    EXPECT_NE(kvFailure([&] { S::makeRowArray(*row, 4); }), "passed");
    MultiArray half(std::vector<std::int64_t>{4}, DataType::float16);
    half.setValue(3, -2.5);
    // Half-precision input is converted to float, and -2.5 is exact in both types.
    EXPECT_EQ(S::readFloats(half, 4)[3], -2.5f);
    // Reading more elements than the array has is an error, while reading none gives an empty
    // result.
    EXPECT_NE(kvFailure([&] { S::readFloats(half, 5); }), "passed");
    EXPECT_TRUE(S::readFloats(half, 0).empty());
}

}  // namespace
}  // namespace ombrisonic
