/*
 * Checks how PocketTTS model inputs and outputs are recognised from their names and shapes, using
 * hand-built descriptions instead of loaded models. Two helpers register entries in a description,
 * and flowDescription combines them into a complete model that the failure tests then damage
 * through the shape map. The layer tests cover discovery, the fixed split-cache names and number
 * parsing; the Mimi tests cover pairing state inputs with outputs. A failed discovery must throw a
 * typed error whose text is compared in full.
 */
#include "ombrisonic/tts/pockettts/PocketTtsKeys.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using platform::ml::ModelDescription;
using Shape = std::vector<std::int64_t>;
using Strings = std::vector<std::string>;

// Discovery counts an output as a cache by its shape: Failures changes the 512 to 256 in one of
// six and expects five to be found.
const Shape kCache{2, 1, 512, 16, 64};

// The name goes into both the ordered list and the map that holds the shape, so a test can later
// replace a shape and leave the order alone.
void addOutput(ModelDescription& description, const std::string& name, Shape shape) {
    description.outputNames.push_back(name);
    description.outputDescriptionsByName[name] = {name, platform::ml::DataType::float32, std::move(shape), {}};
}

void addInput(ModelDescription& description, const std::string& name, Shape shape) {
    description.inputNames.push_back(name);
    description.inputDescriptionsByName[name] = {name, platform::ml::DataType::float32, std::move(shape), {}};
}

// Six caches (scrambled), positions pos0..pos5, and the two flow outputs.
ModelDescription flowDescription(bool withEos = true) {
    ModelDescription description;
    for (const char* name : {"new_cache_11_x", "new_cache_1_x", "new_cache_3_x", "new_cache_5_x", "new_cache_7_x",
                             "new_cache_9_x"}) {
        addOutput(description, name, kCache);
    }
    // pos10 tells numeric from text order: as text it would fall between pos1 and pos2, by index
    // it comes after pos4. new_cache_11_x does the same for the caches.
    for (const char* name : {"pos10", "pos2", "pos1", "pos3", "pos4", "pos0"}) addOutput(description, name, {1});
    addOutput(description, "hidden", {1, 1, 1024});
    // A near miss: as wide as hidden but one dimension short, so it must not be taken as the
    // transformer output.
    addOutput(description, "flat", {1, 1024});
    if (withEos) addOutput(description, "eos", {1, 1, 1});
    return description;
}

TEST(PocketTtsLayerKeysTest, OrdersCachesAndPositions) {
    const auto keys = PocketTtsLayerKeys::discover(flowDescription(), true, 6, "flowlm_step");
    EXPECT_EQ(keys.cacheKeys, (Strings{"new_cache_1_x", "new_cache_3_x", "new_cache_5_x", "new_cache_7_x",
                                       "new_cache_9_x", "new_cache_11_x"}));
    EXPECT_EQ(keys.positionKeys, (Strings{"pos0", "pos1", "pos2", "pos3", "pos4", "pos10"}));
    EXPECT_EQ(keys.transformerOut, "hidden");
    EXPECT_EQ(keys.eosLogit, "eos");
    // Combined caches have one key per layer; the separate list is filled for split caches, as in
    // SplitCacheNames.
    EXPECT_FALSE(keys.vCacheKeys.has_value());

    // Names without an index sort last, by text.
    ModelDescription odd;
    for (const char* name : {"new_cache_x", "new_cache_7", "new_cache_2_y"}) addOutput(odd, name, kCache);
    for (const char* name : {"p", "q", "r"}) addOutput(odd, name, {1});
    // With the flag false the flow outputs are not required, so their absence from this
    // description is no error.
    const auto oddKeys = PocketTtsLayerKeys::discover(odd, false, 3, "cond_prefill");
    EXPECT_EQ(oddKeys.cacheKeys, (Strings{"new_cache_2_y", "new_cache_7", "new_cache_x"}));
    EXPECT_FALSE(oddKeys.transformerOut.has_value());
}

TEST(PocketTtsLayerKeysTest, Failures) {
    auto fiveCaches = flowDescription();
    fiveCaches.outputDescriptionsByName["new_cache_9_x"].shape = {2, 1, 256, 16, 64};
    try {
        PocketTtsLayerKeys::discover(fiveCaches, true, 6, "cond_prefill");
        FAIL();
    } catch (const PocketTtsLayerKeys::DiscoveryError& error) {
        EXPECT_STREQ(error.what(), "PocketTTS layer-key discovery on cond_prefill: expected 6 cache outputs, found 5");
    }
    auto fivePositions = flowDescription();
    // A position output has shape {1}, so {2} drops pos10 and leaves six caches facing five
    // positions.
    fivePositions.outputDescriptionsByName["pos10"].shape = {2};
    try {
        PocketTtsLayerKeys::discover(fivePositions, true, 6, "flowlm_step");
        FAIL();
    } catch (const PocketTtsLayerKeys::DiscoveryError& error) {
        EXPECT_STREQ(error.what(), "PocketTTS layer-key discovery on flowlm_step: 6 cache outputs but 5 position outputs");
    }
    try {
        // hidden is still found, so the message must report the two outputs separately:
        // transformer=true, eos=false.
        PocketTtsLayerKeys::discover(flowDescription(false), true, 6, "flowlm_step");
        FAIL();
    } catch (const PocketTtsLayerKeys::DiscoveryError& error) {
        EXPECT_EQ(error.errorCase(), PocketTtsLayerKeys::DiscoveryError::Case::missingFlowLMOutputs);
        EXPECT_STREQ(error.what(), "PocketTTS flowlm_step missing flowlm outputs (transformer=true, eos=false)");
    }
    // The same description passes without the flag, and transformerOut stays empty even though
    // hidden is there.
    const auto withoutFlow = PocketTtsLayerKeys::discover(flowDescription(false), false, 6, "flowlm_step");
    EXPECT_FALSE(withoutFlow.transformerOut.has_value());
    EXPECT_FALSE(withoutFlow.eosLogit.has_value());
}

TEST(PocketTtsLayerKeysTest, SplitCacheNames) {
    const auto keys = PocketTtsLayerKeys::splitCacheKeys(2, true);
    EXPECT_EQ(keys.cacheKeys, (Strings{"new_k_cache0", "new_k_cache1"}));
    EXPECT_EQ(keys.vCacheKeys, (Strings{"new_v_cache0", "new_v_cache1"}));
    EXPECT_EQ(keys.positionKeys, (Strings{"new_position0", "new_position1"}));
    EXPECT_EQ(keys.transformerOut, "transformer_out");
    EXPECT_EQ(keys.eosLogit, "is_eos");
    // Zero layers give empty lists, but vCacheKeys must still hold a value, because the check
    // below dereferences it.
    const auto none = PocketTtsLayerKeys::splitCacheKeys(0, false);
    EXPECT_TRUE(none.cacheKeys.empty() && none.vCacheKeys->empty() && none.positionKeys.empty());
    EXPECT_FALSE(none.eosLogit.has_value());
}

TEST(PocketTtsLayerKeysTest, TrailingNumbers) {
    EXPECT_EQ(trailingNumber("var_12"), 12);
    EXPECT_EQ(trailingNumber("pos007"), 7);
    EXPECT_FALSE(trailingNumber("var_").has_value());
    // The digits exceed a signed 64-bit integer; the result is empty, not a wrapped or clamped
    // number.
    EXPECT_FALSE(trailingNumber("x99999999999999999999").has_value());
}

TEST(PocketTtsMimiKeysTest, PairsStatesByNameThenShape) {
    ModelDescription description;
    addInput(description, "latent", {1, 32});
    addInput(description, "attn0_offset", {1});
    addInput(description, "res0_conv0_prev", {1, 8, 2});
    addInput(description, "res0_conv1_prev", {1, 8, 2});
    addInput(description, "extra", {3});
    // Both conv states have this shape, so var_12 and var_7 compete for them. They are taken by
    // trailing number, not in declaration order: res0_conv0_prev gets var_7 and res0_conv1_prev
    // gets var_12.
    addOutput(description, "var_12", {1, 8, 2});
    addOutput(description, "audio", {1, 1, 1920});
    addOutput(description, "attn0_offset", {4});  // same name wins over shape
    addOutput(description, "var_7", {1, 8, 2});
    const auto keys = PocketTtsMimiKeys::discover(description);
    EXPECT_EQ(keys.audioOutput, "audio");
    const std::vector<PocketTtsMimiKeys::StatePair> expected{
        {"attn0_offset", "attn0_offset"}, {"res0_conv0_prev", "var_7"}, {"res0_conv1_prev", "var_12"}};
    EXPECT_EQ(keys.stateMapping, expected);
    // The four are the offset, the two conv states and extra; latent is not a state. extra has no
    // output of its shape, so it gets a shape entry but no pair.
    EXPECT_EQ(keys.stateShapes.size(), 4u);
    EXPECT_EQ(keys.stateShapes.count("latent"), 0u);
    EXPECT_EQ(keys.stateShapes.at("extra"), (Shape{3}));
    EXPECT_EQ(PocketTtsMimiKeys::stateInputOrder().size(), 24u);
}

TEST(PocketTtsMimiKeysTest, Failures) {
    ModelDescription noAudio;
    // The right name with two dimensions does not count: the audio output is recognised by its
    // full shape.
    addOutput(noAudio, "audio", {1, 1920});
    try {
        PocketTtsMimiKeys::discover(noAudio);
        FAIL();
    } catch (const PocketTtsMimiKeys::DiscoveryError& error) {
        EXPECT_STREQ(error.what(), "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output");
    }
    ModelDescription unmatched;
    addInput(unmatched, "conv0_prev", {1, 512, 6});
    addOutput(unmatched, "audio", {1, 1, 1920});
    // No output is called conv0_prev, so matching falls back to shape, and 5 against 6 in the last
    // dimension leaves nothing to pair.
    addOutput(unmatched, "var_1", {1, 512, 5});
    try {
        PocketTtsMimiKeys::discover(unmatched);
        FAIL();
    } catch (const PocketTtsMimiKeys::DiscoveryError& error) {
        EXPECT_EQ(error.name(), "conv0_prev");
        EXPECT_EQ(error.shape(), (Shape{1, 512, 6}));
        EXPECT_STREQ(error.what(), "PocketTTS Mimi decoder: no output of shape [1, 512, 6] for state input 'conv0_prev'");
    }
}

}  // namespace
}  // namespace ombrisonic
