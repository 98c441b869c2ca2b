/*
 * Pins down the language table, the raw-value lookups and the model family values built on them.
 * The language tests go from code to language to prompt id and back. The family tests then check
 * that a family's kind and language decide its names, ids and file names, and that equality and
 * hashing agree on which values are the same.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "ombrisonic/foundation/UnifiedModelFamily.h"

namespace ombrisonic {
namespace {

TEST(UnifiedLanguageTest, CodesAndPromptIdsInTableOrder) {
    const auto& all = allNemotronUnifiedLanguages();
    // Stops the test on a wrong size, because front, back and the indexes up to 25 below rely on
    // it.
    ASSERT_EQ(all.size(), 26u);
    EXPECT_EQ(rawValue(all.front()), "auto");
    EXPECT_EQ(promptId(all.front()), 127);
    EXPECT_EQ(rawValue(all.back()), "uk");
    struct Row {
        const char* code;
        std::int64_t prompt;
        std::size_t order;
    };
    // The last number is the zero-based position in the table: "auto" holds 0, so "bg" is 1 and
    // "uk", the last of 26, is 25. The prompt ids follow no such order, and 0 is a real id, the
    // one for "en".
    for (const Row& row : {Row{"bg", 30, 1}, Row{"de", 9, 4}, Row{"en", 0, 6}, Row{"mt", 102, 16}, Row{"sl", 62, 23},
                           Row{"uk", 19, 25}}) {
        SCOPED_TRACE(row.code);
        const auto language = nemotronUnifiedLanguageFromRawValue(row.code);
        // Must hold before the optional is dereferenced below.
        ASSERT_TRUE(language.has_value());
        EXPECT_EQ(promptId(*language), row.prompt);
        EXPECT_EQ(all[row.order], *language);
    }
    std::set<std::string_view> codes;
    for (const auto language : all) {
        codes.insert(rawValue(language));
        // An empty result compares unequal to a language, so this also fails when a code isn't
        // found.
        EXPECT_EQ(nemotronUnifiedLanguageFromRawValue(rawValue(language)), language);
    }
    // The set drops repeats, so 26 entries mean that no two languages share a code.
    EXPECT_EQ(codes.size(), 26u);
}

TEST(UnifiedLanguageTest, RawValuesAreExact) {
    // Lookup neither folds case nor trims: "EN" and "en " both miss. "automatic" misses too, since
    // the enumerator of that name has the code "auto".
    for (const char* text : {"EN", "Auto", "automatic", "", "en ", "zh"}) {
        EXPECT_FALSE(nemotronUnifiedLanguageFromRawValue(text).has_value()) << text;
    }
    EXPECT_FALSE(unifiedEncoderPrecisionFromRawValue("INT8").has_value());
    EXPECT_FALSE(unifiedEncoderPrecisionFromRawValue("fp32").has_value());
    EXPECT_EQ(unifiedEncoderPrecisionFromRawValue("int8"), UnifiedEncoderPrecision::int8);
    const auto precisions = allUnifiedEncoderPrecisions();
    EXPECT_EQ(precisions[0], UnifiedEncoderPrecision::int8);
    EXPECT_EQ(precisions[1], UnifiedEncoderPrecision::fp16);
}

TEST(UnifiedModelFamilyTest, PropertiesOfEachFamily) {
    const auto parakeet = UnifiedModelFamily::parakeetEnglish();
    const auto german = UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::de);
    const auto automatic = UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::automatic);

    EXPECT_EQ(parakeet.displayName(), "Parakeet Unified 0.6B");
    EXPECT_EQ(german.displayName(), "Nemotron Unified ASR 0.6B (de)");
    EXPECT_EQ(automatic.displayName(), "Nemotron Unified ASR 0.6B (auto)");
    EXPECT_EQ(parakeet.repo(), Repo::parakeetUnified);
    EXPECT_EQ(german.repo(), Repo::nemotronUnified);
    EXPECT_EQ(parakeet.blankIdx(), 1024);
    EXPECT_EQ(german.blankIdx(), 4095);
    // Parakeet has no prompt id at all, which differs from an id of 0.
    EXPECT_FALSE(parakeet.promptId().has_value());
    EXPECT_EQ(automatic.promptId(), 127);
    EXPECT_EQ(german.promptId(), 9);

    EXPECT_EQ(parakeet.decoderFile(), "parakeet_unified_decoder.onnx");
    EXPECT_EQ(german.jointDecisionFile(), "nemotron_unified_joint_decision_single_step.onnx");
    // fp16 is the unmarked name and int8 adds "_int8". In streaming names the context label comes
    // before that suffix, as in "70_2_2" followed by "_int8".
    EXPECT_EQ(parakeet.offlineEncoderFile(UnifiedEncoderPrecision::fp16), "parakeet_unified_encoder.onnx");
    EXPECT_EQ(parakeet.offlineEncoderFile(UnifiedEncoderPrecision::int8), "parakeet_unified_encoder_int8.onnx");
    EXPECT_EQ(german.offlineEncoderFile(UnifiedEncoderPrecision::fp16), "nemotron_unified_encoder.onnx");
    EXPECT_EQ(parakeet.streamingEncoderFile(UnifiedEncoderPrecision::int8, "70_2_2"),
              "parakeet_unified_encoder_streaming_70_2_2_int8.onnx");
    EXPECT_EQ(german.streamingEncoderFile(UnifiedEncoderPrecision::fp16, "70_13_13"),
              "nemotron_unified_encoder_streaming_70_13_13.onnx");
    EXPECT_EQ(UnifiedModelFamily::vocab, "vocab.json");
    EXPECT_EQ(UnifiedModelFamily::metadata, "metadata.json");
}

TEST(UnifiedModelFamilyTest, EqualityAndHashing) {
    const auto parakeet = UnifiedModelFamily::parakeetEnglish();
    // The language field of a Parakeet value plays no part.
    EXPECT_EQ(parakeet, (UnifiedModelFamily{UnifiedModelFamily::Kind::parakeetEnglish, NemotronUnifiedLanguage::fr}));
    EXPECT_EQ(UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::fr),
              UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::fr));
    EXPECT_NE(UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::fr),
              UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::de));
    EXPECT_NE(parakeet, UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::en));

    // Four values go in and three remain: the two Parakeet values are equal despite their
    // different languages. The hash has to ignore that field as well, or equal values could be
    // stored twice.
    std::unordered_set<UnifiedModelFamily> set{
        parakeet, UnifiedModelFamily{UnifiedModelFamily::Kind::parakeetEnglish, NemotronUnifiedLanguage::fr},
        UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::fr),
        UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::de)};
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace ombrisonic
