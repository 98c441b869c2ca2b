/*
 * Runs the generation stages on fixture models whose outputs echo their inputs, so a test can read
 * back which row, position or state reached the model. Token rows go through prefill into the KV
 * cache, FlowLM steps extend that cache and yield a transformer vector, the flow decoder turns
 * such a vector into 32 latent floats, and Mimi turns a latent into 1920 samples. The models and
 * keys are loaded once and shared, while the cache and Mimi states that the calls update are built
 * inside the tests that need them.
 */
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"
#include "ombrisonic/tts/pockettts/PocketTtsGeneration.h"
#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ombrisonic {
namespace {

namespace S = PocketTtsSynthesizer;
using platform::ml::Model;

std::filesystem::path genPack() { return tvtest::fixturePath("tts/pockettts/pocket-tts/v2.1/english_2026-10"); }

// The fixture pack, loaded once for the file.
struct GenPack {
    std::shared_ptr<Model> condStep = Model::load(genPack() / "cond_step.onnx");
    std::shared_ptr<Model> condPrefill = Model::load(genPack() / "cond_prefill.onnx");
    std::shared_ptr<Model> flowlm = Model::load(genPack() / "flowlm_step.onnx");
    std::shared_ptr<Model> flow = Model::load(genPack() / "flow_decoder_fused.onnx");
    std::shared_ptr<Model> mimi = Model::load(genPack() / "mimi_decoder.onnx");
    // Members are initialised in declaration order, so the models must stay above the keys that
    // are discovered from them.
    PocketTtsLayerKeys condKeys = PocketTtsLayerKeys::discover(*condStep, false, 6, "cond_step");
    PocketTtsLayerKeys prefillKeys = PocketTtsLayerKeys::discover(*condPrefill, false, 6, "cond_prefill");
    PocketTtsLayerKeys flowKeys = PocketTtsLayerKeys::discover(*flowlm, true, 6, "flowlm_step");
    PocketTtsMimiKeys mimiKeys = PocketTtsMimiKeys::discover(*mimi);
    PocketTtsConstantsBundle constants = PocketTtsConstantsLoader::load(genPack());
    PocketTtsVoiceData alba = PocketTtsConstantsLoader::loadVoice("alba", genPack());

    // The result points into this object and owns nothing, so the pack must outlive it. The flag
    // selects between the two conditioning paths, which the tests expect to give the same cache.
    S::PrefillModels models(bool block) const {
        return {condStep.get(), &condKeys, condPrefill.get(), &prefillKeys, block};
    }
};

// The local static is built on the first call and lives until the program ends, which keeps the
// raw pointers from models() valid in every test.
const GenPack& genFixture() {
    static const GenPack loaded;
    return loaded;
}

// Returns the payload of a PocketTTSError, or "passed" if the action finishes. Any other exception
// type escapes and fails the calling test.
std::string genFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const PocketTTSError& error) {
        return error.payload();
    }
    return "passed";
}

// Element e of slot s in plane p of layer 0.
float genSlot(const S::KVCacheState& state, int plane, int s, int e) {
    // A plane holds 512 slots of 1024 floats, hence 524288. Plane 1, slot 3, element 2 is at
    // 524288 + 3072 + 2 = 527362. This holds only for the combined layout, where both planes share
    // one array.
    return state.caches[0]->data<float>()[static_cast<std::size_t>(plane) * 524288 + static_cast<std::size_t>(s) * 1024 +
                                          static_cast<std::size_t>(e)];
}

TEST(PocketTtsGenerationTest, DiscoversTheFixtureNames) {
    const auto& f = genFixture();
    EXPECT_EQ(f.condKeys.cacheKeys.front(), "new_cache_1_x");
    EXPECT_EQ(f.condKeys.cacheKeys.back(), "new_cache_11_x");
    EXPECT_EQ(f.flowKeys.positionKeys.back(), "pos_out_5");
    EXPECT_EQ(f.flowKeys.transformerOut, "transformer_out");
    EXPECT_EQ(f.flowKeys.eosLogit, "eos");
    const std::vector<PocketTtsMimiKeys::StatePair> mapping{
        {"attn0_offset", "var_21"}, {"conv0_prev", "var_5"}, {"res0_conv0_prev", "var_9"}};
    EXPECT_EQ(f.mimiKeys.stateMapping, mapping);
    EXPECT_EQ(f.mimiKeys.audioOutput, "audio");
}

TEST(PocketTtsGenerationTest, ConditioningWritesEachRowIntoItsSlot) {
    const auto& f = genFixture();
    // The fixture leaves each token id in element 2 of its slot, which is how the checks below
    // recognise text rows.
    const auto rows = S::embedTokens({5, 7, 9}, f.constants);
    dltest::LogCapture logs;
    const auto stepped = S::prefillKVCache(f.alba, rows, 3, std::nullopt, f.models(false));
    const auto blocked = S::prefillKVCache(f.alba, rows, 3, std::nullopt, f.models(true));
    EXPECT_TRUE(logs.contains("KV cache prefilled to position 13"));
    // Both paths must agree. The voice fills slots 0 to 9 and the three text rows fill 10 to 12,
    // so the position is 13 and slot 13 is still zero.
    for (const auto* state : {&stepped, &blocked}) {
        EXPECT_EQ(S::kvCachePosition(state->positions), 13);
        for (int plane = 0; plane < 2; ++plane) {
            EXPECT_EQ(genSlot(*state, plane, 9, 1), 1.0f);   // voice
            EXPECT_EQ(genSlot(*state, plane, 9, 0), 0.0f);
            EXPECT_EQ(genSlot(*state, plane, 10, 2), 5.0f);  // text ids in order
            EXPECT_EQ(genSlot(*state, plane, 12, 2), 9.0f);
            EXPECT_EQ(genSlot(*state, plane, 13, 1), 0.0f);
        }
    }
    // No voice and no text: nothing runs.
    const auto empty = S::prefillKVCache(PocketTtsVoiceData{}, {}, 0, std::nullopt, f.models(true));
    EXPECT_EQ(S::kvCachePosition(empty.positions), 0);
}

TEST(PocketTtsGenerationTest, ClonedVoicesNeedTheBeginOfVoiceRow) {
    const auto& f = genFixture();
    PocketTtsVoiceData cloned;
    cloned.promptLength = 2;
    // Two voice rows, marked by a 1 in element 1; the 42 in element 2 of the second one shows
    // later where it landed.
    cloned.audioPrompt.assign(2 * 1024, 0.0f);
    cloned.audioPrompt[1] = cloned.audioPrompt[1024 + 1] = 1.0f;
    cloned.audioPrompt[1024 + 2] = 42.0f;
    EXPECT_EQ(genFailure([&] { S::prefillKVCache(cloned, {}, 0, std::nullopt, f.models(true)); }),
              "PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the language pack to "
              "get constants_bin/bos_before_voice.bin (added in the Ombrisonic #592 fix).");
    // A row of the wrong length is refused as well, with its size in the message, instead of being
    // padded.
    EXPECT_EQ(genFailure([&] { S::prefillKVCache(cloned, {}, 0, std::vector<float>(3), f.models(true)); }),
              "bos_before_voice has 3 floats, expected 1024");
    std::vector<float> bos(1024, 0.0f);
    bos[2] = -1.0f;
    const auto rows = S::embedTokens({4}, f.constants);
    // The begin-of-voice row takes slot 0, the voice rows slots 1 and 2, and the text row slot 3:
    // 1 + 2 + 1 = 4 positions.
    for (const bool block : {false, true}) {
        const auto state = S::prefillKVCache(cloned, rows, 1, bos, f.models(block));
        EXPECT_EQ(S::kvCachePosition(state.positions), 4);
        EXPECT_EQ(genSlot(state, 0, 0, 2), -1.0f);
        EXPECT_EQ(genSlot(state, 0, 2, 2), 42.0f);
        EXPECT_EQ(genSlot(state, 0, 3, 2), 4.0f);
    }
    auto shortPrompt = cloned;
    // This leaves 2047 floats for a promptLength of 2, which needs 2048.
    shortPrompt.audioPrompt.pop_back();
    EXPECT_NE(genFailure([&] { S::prefillKVCache(shortPrompt, {}, 0, bos, f.models(false)); }), "passed");
}

TEST(PocketTtsGenerationTest, BlockRunsReserveAllRowsFirst) {
    const auto& f = genFixture();
    auto state = S::makeEmptyKVCacheState(6, false);
    // All counters are set alike because kvCachePosition() rejects layers that disagree.
    for (auto& counter : state.positions) counter->setValue(0, 500);
    const std::vector<float> rows(13 * 1024, 0.0f);
    EXPECT_EQ(genFailure([&] { S::runCondPrefill(rows, 13, state, *f.condPrefill, f.prefillKeys); }),
              "PocketTTS KV cache capacity exceeded: position 500, requested 13 additional position(s), capacity 512");
    // 500 + 13 is one over the capacity of 512. The position has not moved, so the whole request
    // is checked before the first block advances it.
    EXPECT_EQ(S::kvCachePosition(state.positions), 500);
    // 300 rows: blocks of 256 and 44.
    auto fresh = S::makeEmptyKVCacheState(6, false);
    std::vector<float> many(300 * 1024, 0.0f);
    // Each row carries its own index, so a slot must read back its own number. Slot 256 is the
    // first of the second block and would show an offset that restarts there.
    for (int r = 0; r < 300; ++r) many[static_cast<std::size_t>(r) * 1024 + 2] = static_cast<float>(r);
    S::runCondPrefill(many, 300, fresh, *f.condPrefill, f.prefillKeys);
    EXPECT_EQ(S::kvCachePosition(fresh.positions), 300);
    EXPECT_EQ(genSlot(fresh, 0, 299, 2), 299.0f);
    EXPECT_EQ(genSlot(fresh, 0, 256, 2), 256.0f);
}

TEST(PocketTtsGenerationTest, EndOfSpeechComesTwoStepsPerTextRowAfterConditioning) {
    const auto& f = genFixture();
    const auto rows = S::embedTokens({5, 7, 9}, f.constants);
    auto state = S::prefillKVCache(f.alba, rows, 3, std::nullopt, f.models(true));
    const auto bos = S::makeBosEmbeddingArray(f.constants.bosEmbedding);
    // No latent exists before the first step, so the sequence starts as NaN, which the fixture
    // echoes as 0.
    auto sequence = S::makeNaNSequenceInput();
    int firstEos = -1;
    for (int step = 0; step < 8; ++step) {
        const auto [transformer, logit] = S::runFlowLMStep(sequence, bos, state, *f.flowlm, f.flowKeys);
        // Element 0 echoes the position before the step, elements 1 to 32 the begin-of-sequence
        // embedding, and the elements from 33 on the latent that was fed in.
        EXPECT_EQ(transformer->value(0), 13.0 + step);
        EXPECT_EQ(transformer->value(32), 32.0);  // bos_emb[31]
        if (logit > PocketTtsConstants::eosThreshold && firstEos < 0) firstEos = step;
        // The latent made in step n holds n + 1 and is fed back in step n + 1, so that step must
        // echo its own number.
        std::vector<float> latent(32, static_cast<float>(step + 1));
        EXPECT_EQ(transformer->value(33), step == 0 ? 0.0 : static_cast<double>(step));  // previous latent, NaN as 0
        sequence = S::makeSequenceInput(latent);
    }
    // Three text rows times two steps give 6. The loop does not stop there: all eight steps run,
    // and the position goes from 13 to 21.
    EXPECT_EQ(firstEos, 6);
    EXPECT_EQ(S::kvCachePosition(state.positions), 21);

    auto noEos = f.flowKeys;
    noEos.eosLogit.reset();
    EXPECT_EQ(genFailure([&] { S::runFlowLMStep(sequence, bos, state, *f.flowlm, noEos); }),
              "flowlm_step layer keys missing transformer/eos outputs");
    // The keys still lack the eos output, so getting the capacity message shows that capacity is
    // checked before the keys.
    for (auto& counter : state.positions) counter->setValue(0, 512);
    EXPECT_EQ(genFailure([&] { S::runFlowLMStep(sequence, bos, state, *f.flowlm, noEos); }),
              "PocketTTS KV cache capacity exceeded: position 512, requested 1 additional position(s), capacity 512");
}

TEST(PocketTtsGenerationTest, StepsWriteIntoTwoAlternatingCacheSets) {
    const auto& f = genFixture();
    const auto rows = S::embedTokens({5}, f.constants);
    const auto bos = S::makeBosEmbeddingArray(f.constants.bosEmbedding);
    for (const bool reuse : {true, false}) {
        auto state = S::prefillKVCache(f.alba, rows, 1, std::nullopt, f.models(true));
        // The flag is set after prefill, so only the FlowLM steps below are affected by the
        // change.
        state.reuseOutputs = reuse;
        std::vector<const platform::ml::MultiArray*> seen;
        for (int step = 0; step < 4; ++step) {
            S::runFlowLMStep(S::makeNaNSequenceInput(), bos, state, *f.flowlm, f.flowKeys);
            // Records which array is current after each step; the addresses show whether the
            // outputs reuse storage.
            seen.push_back(state.caches[0].get());
        }
        // Ten voice slots, one text row and four steps make 15.
        EXPECT_EQ(S::kvCachePosition(state.positions), 15);
        EXPECT_EQ(genSlot(state, 0, 10, 2), 5.0f);  // the cache travels through both sets intact
        EXPECT_NE(seen[0], seen[1]);
        // With reuse, steps 0 and 2 share one array and steps 1 and 3 the other. Without it, at
        // least one of these pairs must differ.
        EXPECT_EQ(seen[0] == seen[2] && seen[1] == seen[3], reuse) << reuse;
    }
}

TEST(PocketTtsGenerationTest, FlowDecoderAddsTheSeededNoise) {
    const auto& f = genFixture();
    std::ifstream in(tvtest::fixturePath("tts/pockettts/noise.json"));
    const auto reference = nlohmann::json::parse(in);
    std::vector<float> head(1024, 0.0f);
    // The first 32 elements hold their own index, and the fixture adds the noise to them, so
    // latent[i] - i is the noise itself.
    for (int i = 0; i < 32; ++i) head[static_cast<std::size_t>(i)] = static_cast<float>(i);
    const auto transformer = S::makeConditioningArray(head, 0, 1024);
    for (const std::uint64_t seed : {0ULL, 42ULL}) {
        // A fresh generator for each seed is needed because the reference noise starts at the
        // first draw.
        SeededRNG rng(seed);
        const auto latent = S::runFlowDecoder(*transformer, *f.flow, rng, 0.7f);
        ASSERT_EQ(latent.size(), 32u);
        const auto& noise = reference.at(std::to_string(seed)).at("noise");
        for (int i = 0; i < 32; ++i) {
            EXPECT_NEAR(latent[static_cast<std::size_t>(i)], static_cast<float>(i) + noise[static_cast<std::size_t>(i)].get<float>(), 1e-5f);
        }
    }
    SeededRNG cold(5);
    // Temperature 0 scales the noise to zero, so the latent is exact and needs no tolerance.
    const auto exact = S::runFlowDecoder(*transformer, *f.flow, cold, 0.0f);
    EXPECT_EQ(exact[31], 31.0f);
    SeededRNG counted(5);
    // Even at temperature 0 the noise is drawn: 32 samples with two uniform draws each are 64
    // calls. Counting with randomBelow() instead of next() takes in its redraws, so the end states
    // can be compared. Skipping the draws at 0 would break this.
    for (int i = 0; i < 64; ++i) counted.randomBelow(16777217u);
    EXPECT_EQ(cold.state(), counted.state());
}

TEST(PocketTtsGenerationTest, MimiCarriesItsStateFromFrameToFrame) {
    const auto& f = genFixture();
    auto state = S::loadMimiState(genPack(), f.mimiKeys.stateShapes);
    ASSERT_EQ(state.tensors.size(), 3u);
    EXPECT_EQ(state.tensors.at("attn0_offset")->value(0), 100.0);
    std::vector<float> latent(32, 0.0f);
    for (int frame = 0; frame < 3; ++frame) {
        // A different first value in each frame shows that the decoder reads the current latent,
        // not an earlier one.
        latent[0] = 0.5f + static_cast<float>(frame);
        const auto samples = S::runMimiDecoder(latent, state, *f.mimi, f.mimiKeys.audioOutput, f.mimiKeys.stateMapping);
        ASSERT_EQ(samples.size(), 1920u);
        EXPECT_EQ(samples[0], latent[0]);
        // Sample 1 echoes the offset, which starts at 100 from the pack, and sample 2 a count of
        // earlier frames. Frame 2 gives 102 and 2, which needs the state of both frames before it.
        EXPECT_EQ(samples[1], 100.0f + static_cast<float>(frame));
        EXPECT_EQ(samples[2], static_cast<float>(frame));
    }
    auto mapping = f.mimiKeys.stateMapping;
    mapping.push_back({"attn1_cache", "var_1"});
    // This copies the map but not the tensors, so the comparison below tests that the failed call
    // put no other array in place.
    const auto before = state.tensors;
    EXPECT_EQ(genFailure([&] { S::runMimiDecoder(latent, state, *f.mimi, "audio", mapping); }),
              "Mimi state missing tensor 'attn1_cache'");
    EXPECT_EQ(state.tensors, before);
    EXPECT_EQ(genFailure([&] { S::runMimiDecoder(latent, state, *f.mimi, "nope", f.mimiKeys.stateMapping); }),
              "Missing Mimi audio output");
}

TEST(PocketTtsGenerationTest, MimiStateSwapsTwoSetsAndCopiesOwnTheirStorage) {
    const auto& f = genFixture();
    auto state = S::loadMimiState(genPack(), f.mimiKeys.stateShapes);
    const auto decode = [&](S::MimiState& mimi, float value) {
        return S::runMimiDecoder(std::vector<float>(32, value), mimi, *f.mimi, f.mimiKeys.audioOutput,
                                 f.mimiKeys.stateMapping);
    };
    std::vector<const platform::ml::MultiArray*> seen;
    for (int frame = 0; frame < 4; ++frame) {
        const auto samples = decode(state, 1.0f);
        EXPECT_EQ(samples[1], 100.0f + static_cast<float>(frame));
        EXPECT_EQ(samples[2], static_cast<float>(frame));
        seen.push_back(state.tensors.at("conv0_prev").get());
    }
    // Four frames alternate between two sets: frames 0 and 2 write one, frames 1 and 3 the other.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[3]);
    EXPECT_EQ(state.tensors.at("res0_conv0_prev")->value(0), 8.0);

    // A copy runs on from the same point without touching the original.
    S::MimiState copy = state;
    EXPECT_NE(copy.tensors.at("attn0_offset"), state.tensors.at("attn0_offset"));
    EXPECT_TRUE(copy.spares.empty());
    // Four frames have moved the offset to 104. The copy goes on to 105, yet the original still
    // decodes at 104 afterwards, so neither advances the other.
    EXPECT_EQ(decode(copy, 2.0f)[1], 104.0f);
    EXPECT_EQ(decode(copy, 2.0f)[1], 105.0f);
    EXPECT_EQ(decode(state, 2.0f)[1], 104.0f);
    // A state array someone else holds is never written over.
    const auto held = state.tensors.at("conv0_prev");
    // Two decodes are needed: the first writes the spare set, and the second would come back to
    // the held array. It must keep the 5 from the fifth frame while the state moves on to 7.
    decode(state, 2.0f);
    decode(state, 2.0f);
    EXPECT_EQ(held->value(0), 5.0);
    EXPECT_EQ(state.tensors.at("conv0_prev")->value(0), 7.0);
}

TEST(PocketTtsGenerationTest, InitialStateFilesOfTheWrongSizeLeaveZeros) {
    tvtest::ScratchDir scratch;
    const auto folder = scratch / "constants_bin" / "mimi_init_state";
    std::filesystem::create_directories(folder);
    // The lengths are passed explicitly because the data contains zero bytes, which would end a C
    // string.
    std::ofstream(folder / "a.bin", std::ios::binary).write("\0\0\x80\x3f\0\0\x80\x3f", 8);
    std::ofstream(folder / "b.bin", std::ios::binary).write("\0\0\x80\x3f\0", 5);
    // Entry a has exactly the 8 bytes that two floats need. Entry b has 5 bytes where 4 are needed
    // and stays zero, c has a zero dimension and thus no elements, and d has no file at all.
    const auto state = S::loadMimiState(scratch.path(), {{"a", {1, 2}}, {"b", {1}}, {"c", {0, 4}}, {"d", {3}}});
    EXPECT_EQ(state.tensors.at("a")->value(1), 1.0);
    EXPECT_EQ(state.tensors.at("b")->value(0), 0.0);
    EXPECT_EQ(state.tensors.at("c")->count(), 0);
    EXPECT_EQ(state.tensors.at("d")->value(2), 0.0);
}

}  // namespace
}  // namespace ombrisonic
