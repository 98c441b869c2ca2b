/*
 * Drives PocketTtsStateEngine with fixture models whose results can be worked out by hand. Prefill
 * stores marked rows in the key and value caches and moves the position on, generate takes single
 * steps from there, and snapshot and restore carry the whole state out and in as half-precision
 * buffers. The tests that need an engine build their own, so no cache content passes from one to
 * another. Some also keep the pair of models, whose run statistics tell whether a refused call got
 * as far as a prediction. Failures are turned into strings, so one comparison covers the kind of
 * error and its details.
 */
#include "ombrisonic/tts/pockettts/PocketTtsStateEngine.h"

#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"
#include "platform/ml/Float16.h"
#include "platform/ml/ModelConfiguration.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ombrisonic {
namespace {

using Engine = PocketTtsStateEngine;
// 512 positions of 1024 values, 524288 cells in the key buffer and as many in the value buffer of
// a layer.
constexpr std::size_t stateCells = 512 * 1024;

// Loads the same path twice, and only functionName tells the two models apart. The folder decides
// the layer count that must be given to the engine: 6 for "state", 2 for "state_plain" and
// "state_f32".
PocketTtsStateModels stateModels(const std::string& folder) {
    const auto base = tvtest::fixturePath("tts/pockettts/" + folder) / "pocket_state.onnx";
    platform::ml::ModelConfiguration prefill;
    prefill.functionName = "prefill";
    platform::ml::ModelConfiguration generate;
    generate.functionName = "generate";
    return {platform::ml::Model::load(base, prefill), platform::ml::Model::load(base, generate)};
}

// Gives "passed", the payload of a PocketTTSError, or "state" followed by kind, name, expected()
// and actual() of a StateError. Other exception types are not caught and fail the test.
std::string stateFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const PocketTTSError& error) {
        return error.payload();
    } catch (const Engine::StateError& error) {
        return "state " + std::to_string(static_cast<int>(error.kind())) + " " + error.name() + " " +
               std::to_string(error.expected()) + " " + std::to_string(error.actual());
    }
    return "passed";
}

// Row r: marked as a text row (elements 0 and 1) holding r in element 2.
std::vector<float> markedRows(std::size_t count) {
    std::vector<float> rows(count * 1024, 0.0F);
    for (std::size_t r = 0; r < count; ++r) {
        rows[r * 1024] = 1.0F;
        rows[r * 1024 + 1] = 1.0F;
        rows[r * 1024 + 2] = static_cast<float>(r);
    }
    return rows;
}

// Snapshot buffers hold raw float16 bits, which have to be decoded before they can be compared
// with a number.
float half(std::uint16_t bits) { return platform::ml::float16ToFloat(bits); }

TEST(PocketTtsStateEngine, ResetGivesZeroCachesAtPositionZero) {
    Engine engine(stateModels("state_plain"), 2);
    // Puts non-zero rows into the caches and moves the position to 3, so that reset() has
    // something to clear.
    engine.prefill(markedRows(3), 3);
    engine.reset();
    const auto snapshot = engine.snapshot();
    ASSERT_EQ(snapshot.kBuffers.size(), 2U);
    ASSERT_EQ(snapshot.vBuffers.size(), 2U);
    for (const auto* buffers : {&snapshot.kBuffers, &snapshot.vBuffers}) {
        for (const auto& buffer : *buffers) {
            ASSERT_EQ(buffer.size(), stateCells);
            // Compares bits, not numbers, so even a negative zero would fail.
            EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint16_t v) { return v == 0; }));
        }
    }
    EXPECT_EQ(snapshot.position, 0.0F);
}

// 300 rows take two predictions (256, then 44 valid rows); with or without a
// "new_position" output the position ends at 300.
TEST(PocketTtsStateEngine, PrefillWritesRowsInBlocksOf256) {
    for (const auto& [folder, layers] : {std::pair<std::string, std::int64_t>{"state", 6}, {"state_plain", 2}}) {
        SCOPED_TRACE(folder);
        const auto models = stateModels(folder);
        Engine engine(models, layers);
        // Starts at position 5 instead of 0, so that a prefill which ignored the restored position
        // would put its rows into the wrong slots.
        engine.restore(Engine::Fp16Snapshot{std::vector(layers, std::vector<std::uint16_t>(stateCells)),
                                            std::vector(layers, std::vector<std::uint16_t>(stateCells)), 5.0F});
        engine.prefill(markedRows(300), 300);
        EXPECT_EQ(engine.position(), 305.0F);
        EXPECT_EQ(models.prefill->runStatistics().calls, 2U);
        const auto snapshot = engine.snapshot();
        const auto& k = snapshot.kBuffers.back();
        const auto& v = snapshot.vBuffers.back();
        // Slot 4 lies just before the first written row and must be left alone.
        EXPECT_EQ(half(k[4 * 1024]), 0.0F);
        // Rows 0 and 255 are the edges of the first block, 256 and 299 those of the second. Row
        // 256 must land in slot 5 + 256 = 261, which fails if the second block does not continue
        // where the first one ended. Half precision holds whole numbers up to 2048 exactly, so the
        // comparison needs no tolerance.
        for (std::size_t r : {0U, 255U, 256U, 299U}) {
            EXPECT_EQ(half(k[(5 + r) * 1024]), 1.0F);
            EXPECT_EQ(half(k[(5 + r) * 1024 + 2]), static_cast<float>(r));
            EXPECT_EQ(half(v[(5 + r) * 1024 + 2]), -static_cast<float>(r));
        }
        EXPECT_EQ(half(k[305 * 1024]), 0.0F);  // the padding rows of the second block stay out
        EXPECT_EQ(snapshot.position, 305.0F);
    }
}

TEST(PocketTtsStateEngine, PrefillOfNoRowsPredictsNothing) {
    const auto models = stateModels("state_plain");
    Engine engine(models, 2);
    engine.prefill({}, 0);
    // An empty input must not cost a prediction on a block made of padding alone.
    EXPECT_EQ(models.prefill->runStatistics().calls, 0U);
    EXPECT_EQ(engine.position(), 0.0F);
}

// The fixture's logit passes -4.0 exactly 2 x (text rows) steps after conditioning.
TEST(PocketTtsStateEngine, GenerateStepsFromTheConditionedState) {
    Engine engine(stateModels("state"), 6);
    engine.prefill(markedRows(3), 3);
    std::vector<float> sequence(32, 0.0F);
    sequence[0] = 0.5F;
    const std::vector<float> noise(32, 0.25F);
    std::int64_t eosStep = -1;
    // The limit of 10 ends the loop even if the logit never passes the threshold; eosStep then
    // stays -1 and the check below fails.
    for (std::int64_t step = 0; step < 10 && eosStep < 0; ++step) {
        const auto [latent, logit] = engine.generate(sequence, noise);
        ASSERT_EQ(latent.size(), 32U);
        // The fixture adds noise, input and position. Step 0 gives 0.25 + 0.5 + 3 = 3.75; that
        // latent is fed back, so step 1 gives 0.25 + 3.75 + 4 = 8.
        EXPECT_FLOAT_EQ(latent[0], 0.25F + sequence[0] + static_cast<float>(3 + step));
        if (logit > -4.0F) eosStep = step;
        sequence = latent;
    }
    EXPECT_EQ(eosStep, 6);
    // Steps 0 to 6 are seven steps, on top of the 3 prefilled rows.
    EXPECT_EQ(engine.position(), 10.0F);
    const auto k = engine.snapshot().kBuffers[0];
    EXPECT_EQ(half(k[3 * 1024 + 32]), 0.5F);  // step 0 wrote its sequence into slot 3
}

TEST(PocketTtsStateEngine, CapacityIsCheckedBeforeAnyPrediction) {
    const auto models = stateModels("state_plain");
    Engine engine(models, 2);
    const std::vector<std::vector<std::uint16_t>> zeros(2, std::vector<std::uint16_t>(stateCells));
    const std::vector<float> values(32, 0.0F);
    // 512 means that all slots are taken, so even a single further position has to be refused.
    engine.restore(zeros, zeros, 512.0F);
    EXPECT_EQ(stateFailure([&] { engine.generate(values, values); }),
              "PocketTTS KV cache capacity exceeded: position 512, requested 1 additional position(s), capacity 512");
    EXPECT_EQ(stateFailure([&] { engine.prefill(markedRows(1), 1); }),
              "PocketTTS KV cache capacity exceeded: position 512, requested 1 additional position(s), capacity 512");
    // Both refusals came before a model ran; a late check would show up as a call here.
    EXPECT_EQ(models.generate->runStatistics().calls + models.prefill->runStatistics().calls, 0U);
    // Slot 511 is the last free one: one step still fits and leaves the position at exactly 512.
    engine.restore(zeros, zeros, 511.0F);
    EXPECT_EQ(stateFailure([&] { engine.generate(values, values); }), "passed");
    EXPECT_EQ(engine.position(), 512.0F);
    // A position that is no number is refused, never cast.
    engine.restore(zeros, zeros, std::nanf(""));
    EXPECT_EQ(stateFailure([&] { engine.generate(values, values); }),
              "PocketTTS KV cache position counter is not a valid position");
}

TEST(PocketTtsStateEngine, RestoreRoundTripsAndRefusesWrongBuffers) {
    Engine engine(stateModels("state_plain"), 2);
    std::vector<std::vector<std::uint16_t>> keys(2, std::vector<std::uint16_t>(stateCells));
    std::vector<std::vector<std::uint16_t>> values(2, std::vector<std::uint16_t>(stateCells));
    // One marked cell in layer 1 of the keys and another in layer 0 of the values would expose
    // swapped layers or a mix-up of keys and values. Both numbers are exact in half precision.
    keys[1][7] = platform::ml::floatToFloat16(2.5F);
    values[0][stateCells - 1] = platform::ml::floatToFloat16(-1.0F);
    engine.restore(keys, values, 42.0F);
    const auto snapshot = engine.snapshot();
    EXPECT_EQ(snapshot.kBuffers, keys);
    EXPECT_EQ(snapshot.vBuffers, values);
    EXPECT_EQ(snapshot.position, 42.0F);

    auto shortValues = values;
    shortValues[1].resize(100);
    EXPECT_EQ(stateFailure([&] { engine.restore(keys, shortValues, 7.0F); }), "state 0 v_cache1 100 524288");
    // The refused restore must not move the position: it stays at 42, not 7.
    EXPECT_EQ(engine.position(), 42.0F);
    EXPECT_EQ(stateFailure([&] { engine.restore({keys[0]}, values, 7.0F); }),
              "PocketTTS state snapshot has 1 key and 2 value buffers for 2 layers");
}

TEST(PocketTtsStateEngine, Float32StatesAreRefused) {
    Engine engine(stateModels("state_f32"), 2);
    const std::vector<std::vector<std::uint16_t>> zeros(2, std::vector<std::uint16_t>(stateCells));
    const std::string refused = "state 1 k_cache0 0 0";
    // restore(), reset() and snapshot() all stop at the first state, k_cache0, with kind 1; a
    // buffer of the wrong length gave kind 0 above.
    EXPECT_EQ(stateFailure([&] { engine.restore(zeros, zeros, 0.0F); }), refused);
    EXPECT_EQ(stateFailure([&] { engine.reset(); }), refused);
    EXPECT_EQ(stateFailure([&] { engine.snapshot(); }), refused);
}

TEST(PocketTtsStateEngine, VoiceSnapshotConversion) {
    using Layer = PocketTtsVoiceCacheSnapshot::LayerCache;
    // Builds n equal layers with the given number of zero floats and the given offset.
    const auto layers = [](std::size_t n, std::size_t floats, std::int64_t offset) {
        return std::vector<Layer>(n, Layer{std::vector<float>(floats, 0.0F), offset});
    };
    struct Case {
        std::vector<Layer> layers;
        std::int64_t seqLen;
        std::string expected;
    };
    // A position takes 1024 key and 1024 value floats, so 2048 per layer when seqLen is 1. The
    // first case breaks two rules, since empty caches cannot hold 513 positions either, and its
    // message shows that capacity is checked first. The last case is valid: no positions need no
    // floats.
    const std::vector<Case> cases{
        {layers(6, 0, 0), 513, "voice snapshot seqLen 513 exceeds capacity 512"},
        {layers(5, 2048, 1), 1, "voice snapshot layer count 5 != model layer count 6"},
        {layers(6, 2047, 1), 1, "voice snapshot layer 0 has 2047 floats, expected 2048"},
        {layers(6, 0, 3), 0, "passed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stateFailure([&] { Engine::makeFp16Snapshot(c.layers, c.seqLen, 6); }), c.expected);
    }
    const auto empty = Engine::makeFp16Snapshot(layers(6, 0, 3), 0, 6);
    ASSERT_EQ(empty.kBuffers.size(), 6U);
    EXPECT_EQ(empty.vBuffers[5], std::vector<std::uint16_t>(stateCells));
    // The position is taken from the layers' offset, 3, and not from seqLen, which is 0.
    EXPECT_EQ(empty.position, 3.0F);

    // With seqLen 2, floats 0 to 2047 are the keys of both positions and 2048 to 4095 their
    // values. Index 1024 + 5 is therefore a key of position 1, and 2 * 1024 + 9 a value of
    // position 0, which lands at index 9 of the value buffer.
    auto two = layers(6, 2 * 2048, 2);
    two[4].cache[1024 + 5] = 1.5F;         // key of position 1
    two[4].cache[2 * 1024 + 9] = -0.25F;   // value of position 0
    const auto converted = Engine::makeFp16Snapshot(two, 2, 6);
    EXPECT_EQ(converted.kBuffers[4][1024 + 5], platform::ml::floatToFloat16(1.5F));
    EXPECT_EQ(converted.vBuffers[4][9], platform::ml::floatToFloat16(-0.25F));
    // The buffer has full capacity although only two positions were given.
    EXPECT_EQ(converted.kBuffers[4].size(), stateCells);
    EXPECT_EQ(converted.position, 2.0F);
}

}  // namespace
}  // namespace ombrisonic
