// The "ane" placement: conditioning and flow models with split key and value
// caches under fixed names (fixture: english_2026-10's *_ane models).

#include "ombrisonic/tts/pockettts/PocketTtsGeneration.h"
#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"
#include "ombrisonic/tts/pockettts/PocketTtsManager.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace S = PocketTtsSynthesizer;

// The static is built on the first call and then shared by the tests in this binary that use it,
// so they should only read from it. Calling loadIfNeeded() on every access is cheap: once a load
// has succeeded, a further call loads nothing.
PocketTtsModelStore& splitStore() {
    static PocketTtsModelStore store(PocketTtsLanguage::english, tvtest::fixturePath("tts/pockettts"),
                                     PocketTtsPrecision::fp16, PocketTtsModelPlacement::ane);
    store.loadIfNeeded();
    return store;
}

// Borrows raw pointers out of loaded, which must outlive the result; the tests hold it in a local
// for that reason. Both layer-key members are dereferenced unchecked, so the store must have
// finished loading before this is called.
S::PrefillModels splitModels(const PocketTtsModelStore::Loaded& loaded) {
    return {loaded.condStepModel.get(), &*loaded.condLayerKeys, loaded.condPrefillModel.get(),
            &*loaded.condPrefillLayerKeys, true};
}

// Element e of slot s in layer 0's key (or value) cache.
float splitSlot(const S::KVCacheState& state, bool value, int s, int e) {
    // vCaches is optional and is dereferenced unchecked, so value may only be true for a state
    // that has separate value caches.
    const auto& array = value ? state.vCaches->at(0) : state.caches.at(0);
    // A slot has 16 x 64 = 1024 elements, so element 1 of slot 9 is flat index 9 * 1024 + 1 =
    // 9217. The cast comes first to keep the product in 64 bits.
    return static_cast<float>(array->value(static_cast<std::int64_t>(s) * 1024 + e));
}

// Counts the tokens of the cleaned text, not of the raw string, because the expected frame counts
// and cache positions follow from the cleaned one.
std::int64_t splitTokens(const std::string& text) {
    const auto cleaned = S::cleanText(text, false, PocketTtsLanguage::english).first;
    return static_cast<std::int64_t>(splitStore().loaded()->constantsBundle->tokenizer->encode(cleaned).size());
}

TEST(PocketTtsSplitCacheTest, LoadsTheNeuralEngineModelsUnderFixedNames) {
    dltest::LogCapture logs;
    // Needs a store of its own: splitStore() may already be loaded, and then the log lines checked
    // below would not be written again.
    PocketTtsModelStore store(PocketTtsLanguage::english, tvtest::fixturePath("tts/pockettts"),
                              PocketTtsPrecision::fp16, PocketTtsModelPlacement::ane);
    store.loadIfNeeded();
    EXPECT_TRUE(logs.contains("Loaded cond_prefill_ane.onnx (computeUnits=all)"));
    EXPECT_TRUE(logs.contains("Loaded flowlm_step_ane.onnx (computeUnits=cpuAndNeuralEngine)"));
    const auto loaded = store.loaded();
    // Layers are numbered from 0, so the last of the six has suffix 5.
    EXPECT_EQ(loaded->condLayerKeys->cacheKeys.back(), "new_k_cache5");
    EXPECT_EQ(loaded->condLayerKeys->vCacheKeys->front(), "new_v_cache0");
    EXPECT_FALSE(loaded->condLayerKeys->transformerOut.has_value());
    EXPECT_EQ(loaded->flowlmLayerKeys->eosLogit, "is_eos");
    EXPECT_EQ(loaded->flowlmLayerKeys->positionKeys.front(), "new_position0");
}

TEST(PocketTtsSplitCacheTest, ConditioningFillsKeyAndValueCachesApart) {
    auto& store = splitStore();
    const auto loaded = store.loaded();
    const auto voice = store.voiceData("alba");
    // The fixture embeddings carry the token id in element 2, so ids 5, 7 and 9 can be recognised
    // again in slots 10, 11 and 12.
    const auto rows = S::embedTokens({5, 7, 9}, *loaded->constantsBundle);
    const auto state = S::prefillKVCache(*voice, rows, 3, std::nullopt, splitModels(*loaded));
    ASSERT_TRUE(state.vCaches.has_value());
    ASSERT_EQ(state.vCaches->size(), 6u);
    EXPECT_EQ(state.caches[0]->shape(), (std::vector<std::int64_t>{1, 512, 16, 64}));
    // 10 voice positions plus 3 text rows.
    EXPECT_EQ(S::kvCachePosition(state.positions), 13);
    EXPECT_EQ(splitSlot(state, false, 9, 1), 1.0f);  // the voice's keys
    EXPECT_EQ(splitSlot(state, true, 9, 1), 1.0f);   // and values
    EXPECT_EQ(splitSlot(state, false, 10, 2), 5.0f);
    EXPECT_EQ(splitSlot(state, true, 10, 2), -5.0f);  // the model negates the value rows
    EXPECT_EQ(splitSlot(state, false, 12, 2), 9.0f);
    EXPECT_EQ(splitSlot(state, true, 12, 2), -9.0f);
    // Slot 13 is the next one to be written; it must still be zero, or more than the three rows
    // went into the cache.
    EXPECT_EQ(splitSlot(state, false, 13, 1), 0.0f);
}

TEST(PocketTtsSplitCacheTest, StepsTakeNoBosInputAndSwapBothCacheSets) {
    auto& store = splitStore();
    const auto loaded = store.loaded();
    const auto& constants = *loaded->constantsBundle;
    const auto voice = store.voiceData("alba");
    const auto rows = S::embedTokens({5, 7}, constants);
    auto state = S::prefillKVCache(*voice, rows, 2, std::nullopt, splitModels(*loaded));
    const auto bos = S::makeBosEmbeddingArray(constants.bosEmbedding);
    auto sequence = S::makeSequenceInput(constants.bosEmbedding);  // the split models start from the BOS latent
    // These addresses are only compared, never read through. They show which of the two buffer
    // sets the state holds after a step.
    std::vector<const platform::ml::MultiArray*> keys;
    std::vector<const platform::ml::MultiArray*> values;
    int firstEos = -1;
    for (int step = 0; step < 6; ++step) {
        const auto [transformer, logit] =
            S::runFlowLMStep(sequence, bos, state, *loaded->flowlmStepModel, *loaded->flowlmLayerKeys);
        // Conditioning ended at 10 + 2 = 12, so step n runs at position 12 + n, and the fixture
        // reports that position in element 0.
        EXPECT_EQ(transformer->value(0), 12.0 + step);
        // Element 1 echoes the latent that was fed in: 1 from the BOS latent at step 0, afterwards
        // the fill value set at the end of the previous step. Step 3, for example, reads the 3
        // written when step was 2.
        EXPECT_EQ(transformer->value(1), step == 0 ? 1.0 : static_cast<double>(step));
        if (logit > PocketTtsConstants::eosThreshold && firstEos < 0) firstEos = step;
        sequence = S::makeSequenceInput(std::vector<float>(32, static_cast<float>(step + 1)));
        keys.push_back(state.caches[0].get());
        values.push_back(state.vCaches->at(0).get());
    }
    EXPECT_EQ(firstEos, 4);  // 2 x 2 text rows
    // Position 12 after conditioning, plus six steps.
    EXPECT_EQ(S::kvCachePosition(state.positions), 18);
    EXPECT_EQ(splitSlot(state, true, 11, 2), -7.0f);  // intact after passing through both sets
    // The two sets take turns: steps 0 and 2 leave the state on one set, steps 1 and 3 on the
    // other. Keys and values must swap together, or a step would read keys and values of different
    // age.
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(keys[0], keys[2]);
    EXPECT_NE(values[0], values[1]);
    EXPECT_EQ(values[1], values[3]);
}

TEST(PocketTtsSplitCacheTest, StreamingAndSessionsSpeakWithSplitCaches) {
    auto& store = splitStore();
    const std::string text = "Hello world";
    const auto tokens = splitTokens(text);
    auto stream = S::synthesizeStreaming(store, text, "alba", 0.0f, 7, 512, PocketTtsLanguage::english);
    std::vector<S::AudioFrame> frames;
    while (auto frame = stream->next()) frames.push_back(std::move(*frame));
    // End of speech comes at step 2T for T tokens and five more frames follow. The assertion also
    // ensures that frames is not empty, which the modulo and the division by its size further down
    // rely on.
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), 2 * tokens + 5);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].samples[0], static_cast<float>(10 + tokens + static_cast<std::int64_t>(i)));
        EXPECT_EQ(frames[i].samples[1], 100.0f + static_cast<float>(i));
    }

    PocketTtsManager manager("alba", PocketTtsLanguage::english, tvtest::fixturePath("tts/pockettts"),
                             PocketTtsPrecision::fp16, PocketTtsModelPlacement::ane);
    manager.initialize();
    auto session = manager.makeSession(std::nullopt, 0.0f, 7);
    session->enqueue(text);
    session->enqueue(text);
    session->finish();
    std::size_t at = 0;
    while (auto frame = session->nextFrame()) {
        // The session speaks the text twice, so frame at is compared with the same place in the
        // single stream; the quotient at / size gives the utterance, 0 or 1.
        const auto& expected = frames[at % frames.size()];
        EXPECT_EQ(frame->frameIndex, expected.frameIndex);
        EXPECT_EQ(frame->utteranceIndex, static_cast<std::int64_t>(at / frames.size()));
        EXPECT_EQ(frame->samples[0], expected.samples[0]);  // each text starts from the voice
        EXPECT_EQ(frame->samples[1], 100.0f + static_cast<float>(at));  // Mimi runs on
        ++at;
    }
    // The loop only checks the frames that arrive, so a session that stopped early would go
    // unnoticed without this count.
    EXPECT_EQ(at, 2 * frames.size());
}

}  // namespace
}  // namespace ombrisonic
