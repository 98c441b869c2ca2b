/*
 * Checks that feature providers hand out the very arrays they were given, under the expected
 * names. Sources are dictionary providers; chaining takes one output from a source and offers it
 * under a new input name. The diarizer variant can add further features, and also pairs waveforms
 * with masks in batches.
 */
#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;
using platform::ml::MultiArray;

// Each call makes a new array, and comparing shared pointers compares addresses, so the equality
// checks below prove identity, not equal contents.
std::shared_ptr<MultiArray> array() { return std::make_shared<MultiArray>(std::vector<std::int64_t>{2}, DataType::float32); }

TEST(ZeroCopyFeatureProvider, AnswersItsNamesAndValues) {
    auto a = array();
    ZeroCopyFeatureProvider provider({{"a", a}});
    EXPECT_EQ(provider.featureNames(), std::set<std::string>{"a"});
    EXPECT_EQ(provider.multiArrayValue("a"), a);
    EXPECT_FALSE(provider.featureValue("b"));
}

TEST(ZeroCopyFeatureProvider, ChainRenamesTheSharedValue) {
    auto out = array();
    DictionaryFeatureProvider source({{"encoder_output", out}, {"other", array()}});
    auto chained = ZeroCopyFeatureProvider::chain(source, "encoder_output", "decoder_input");
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->featureNames(), std::set<std::string>{"decoder_input"});
    EXPECT_EQ(chained->multiArrayValue("decoder_input"), out);  // not copied
    // An absent source feature gives a null pointer, not an empty provider.
    EXPECT_EQ(ZeroCopyFeatureProvider::chain(source, "missing", "x"), nullptr);
}

TEST(ZeroCopyDiarizerFeatureProvider, ChainMergesAdditionalFeatures) {
    auto out = array();
    auto extra = array();
    auto replaced = array();
    DictionaryFeatureProvider source({{"embedding", out}});
    // "input" is supplied twice, as the chained name and among the additional features. The
    // chained array wins, so the result holds out and not replaced.
    auto chained = ZeroCopyDiarizerFeatureProvider::chain(source, "embedding", "input",
                                                          FeatureDictionary{{"mask", extra}, {"input", replaced}});
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->featureNames(), (std::set<std::string>{"input", "mask"}));
    EXPECT_EQ(chained->multiArrayValue("input"), out);
    EXPECT_EQ(chained->multiArrayValue("mask"), extra);
    EXPECT_EQ(ZeroCopyDiarizerFeatureProvider::chain(source, "nope", "input", {}), nullptr);
}

TEST(ZeroCopyDiarizerFeatureProvider, BatchProviderPairsUpToTheShorterList) {
    std::vector<std::shared_ptr<MultiArray>> waveforms = {array(), array(), array()};
    std::vector<std::shared_ptr<MultiArray>> masks = {array(), array()};
    auto providers = ZeroCopyDiarizerFeatureProvider::batchProvider(waveforms, masks);
    // Three waveforms and two masks give two providers; the third waveform is dropped. The loop's
    // indexing depends on this size.
    ASSERT_EQ(providers.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(providers[i]->featureNames(), (std::set<std::string>{"mask", "waveform"}));
        EXPECT_EQ(providers[i]->multiArrayValue("waveform"), waveforms[i]);
        EXPECT_EQ(providers[i]->multiArrayValue("mask"), masks[i]);
    }
    // With no waveforms the shorter length is 0, so the masks yield nothing.
    EXPECT_TRUE(ZeroCopyDiarizerFeatureProvider::batchProvider({}, masks).empty());
}

}  // namespace
}  // namespace ombrisonic
