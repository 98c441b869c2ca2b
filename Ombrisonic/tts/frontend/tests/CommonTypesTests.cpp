/*
 * Pins the small shared types of the front end: error texts, the recommended voice, the compute
 * unit presets, the language codes and two word checks for English. Most tests walk a table of
 * inputs and expected results. A few call the real grammar library, and one passes in a failing
 * grammar to see what the caller gets back.
 */
#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"
#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"
#include "ombrisonic/tts/frontend/TTSError.h"
#include "ombrisonic/tts/frontend/TtsComputeUnitPreset.h"
#include "ombrisonic/tts/frontend/TtsConstants.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ombrisonic {
namespace {

// The payload is stored bare and the wording is added around it, so payload() gives "bad input"
// while what() gives "Processing failed: bad input".
TEST(TTSErrorTest, DescriptionsCarryThePayload) {
    EXPECT_EQ(TTSError::downloadFailed("timeout").errorDescription(), "Download failed: timeout");
    EXPECT_EQ(TTSError::corruptedModel("kokoro").errorDescription(), "Model kokoro is corrupted");
    EXPECT_EQ(TTSError::modelNotFound("kokoro").errorDescription(), "Model kokoro not found");
    const auto error = TTSError::processingFailed("bad input");
    EXPECT_STREQ(error.what(), "Processing failed: bad input");
    EXPECT_EQ(error.code(), TTSError::Code::processingFailed);
    EXPECT_EQ(error.payload(), "bad input");
}

TEST(TtsConstantsTest, RecommendedVoice) { EXPECT_EQ(TtsConstants::recommendedVoice, "af_heart"); }

TEST(TtsComputeUnitPresetTest, RowsInDeclarationOrder) {
    using Units = platform::ml::ComputeUnits;
    // One expected preset; the rows stand in the order of allCases(), since the loop pairs them by
    // index.
    struct Row {
        const char* raw;
        const char* cli;
        std::optional<Units> units;
    };
    const Row rows[] = {{"default", "default", std::nullopt},
                        {"allAne", "all-ane", Units::cpuAndNeuralEngine},
                        {"cpuAndGpu", "cpu-and-gpu", Units::cpuAndGPU},
                        {"cpuOnly", "cpu-only", Units::cpuOnly},
                        {"aneTailGpu", "ane-tail-gpu", std::nullopt}};
    const auto all = TtsComputeUnitPreset::allCases();
    // Must stop the test on failure, because the loop below runs to all.size() and would read past
    // the end of rows.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(all[i].rawValue(), rows[i].raw);
        EXPECT_EQ(all[i].cliValue(), rows[i].cli);
        EXPECT_EQ(all[i].uniformUnits(), rows[i].units);
        // Both parsers must lead back to the preset the name came from; an empty result fails the
        // comparison too.
        EXPECT_EQ(TtsComputeUnitPreset::fromRawValue(rows[i].raw), all[i]);
        EXPECT_EQ(TtsComputeUnitPreset::fromCliValue(rows[i].cli), all[i]);
    }
}

TEST(TtsComputeUnitPresetTest, ParsesCommandLineForms) {
    using Case = TtsComputeUnitPreset::Case;
    // Case is ignored but spelling is not: "CpuOnly" matches "cpuonly", while "cpu only" with a
    // space matches nothing. "allAne" is a raw name and not a command-line form, so it is refused.
    const std::pair<const char*, std::optional<Case>> rows[] = {
        {"M5", Case::aneTailGpu},        {"GPU", Case::cpuAndGpu},      {"CpuOnly", Case::cpuOnly},
        {"Neural-Engine", Case::allAne}, {"ANE", Case::allAne},         {"anetailgpu", Case::aneTailGpu},
        {"allAne", std::nullopt},        {"", std::nullopt},            {"cpu only", std::nullopt},
        {"DEFAULT", Case::default_},
    };
    for (const auto& [input, expected] : rows) {
        SCOPED_TRACE(input);
        const auto parsed = TtsComputeUnitPreset::fromCliValue(input);
        // The two sides must agree on having a value before *expected is read; reading an empty
        // optional would be undefined.
        ASSERT_EQ(parsed.has_value(), expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->value(), *expected);
        }
    }
    // Raw names are matched with case, and the command-line spelling is not accepted in their
    // place.
    EXPECT_FALSE(TtsComputeUnitPreset::fromRawValue("AllAne"));
    EXPECT_FALSE(TtsComputeUnitPreset::fromRawValue("all-ane"));
}

TEST(RuvoTextNormalizerTest, LanguageCodesAreExact) {
    using RuvoTextNormalizer::Language;
    const std::pair<const char*, Language> rows[] = {{"en", Language::english}, {"zh", Language::mandarin},
                                                     {"ja", Language::japanese}, {"fr", Language::french},
                                                     {"es", Language::spanish}, {"de", Language::german},
                                                     {"hi", Language::hindi}};
    // Each code is checked in both directions, so a language whose two mappings disagree is
    // caught.
    for (const auto& [code, language] : rows) {
        EXPECT_EQ(RuvoTextNormalizer::languageFromRawValue(code), language);
        EXPECT_EQ(RuvoTextNormalizer::rawValue(language), code);
    }
    EXPECT_FALSE(RuvoTextNormalizer::languageFromRawValue("EN"));
    EXPECT_FALSE(RuvoTextNormalizer::languageFromRawValue("it"));
    EXPECT_TRUE(RuvoTextNormalizer::isAvailable);
}

TEST(RuvoTextNormalizerTest, RealGrammarSpeaksNumbers) {
    const auto spoken = RuvoTextNormalizer::normalize("I have 3 apples", RuvoTextNormalizer::Language::english);
    // Looks for single words and not the whole sentence, so the library may change other wording
    // without breaking the test.
    EXPECT_EQ(spoken.find('3'), std::string::npos) << spoken;
    EXPECT_NE(spoken.find("three"), std::string::npos) << spoken;
}

// German is written with its letters and its nouns' capitals, a date after
// "am" in the dative.
TEST(RuvoTextNormalizerTest, RealGrammarWritesGermanAsWritten) {
    // The point in "3." marks an ordinal and does not end the sentence, and the minutes move
    // behind "Uhr": "14:30 Uhr" becomes "vierzehn Uhr dreißig". The expected text is compared byte
    // for byte, so this source must stay UTF-8.
    EXPECT_EQ(RuvoTextNormalizer::normalize("Am 3. Oktober um 14:30 Uhr kostet es 5 \u20AC.",
                                            RuvoTextNormalizer::Language::german),
              "Am dritten Oktober um vierzehn Uhr dreißig kostet es fünf Euro.");
}

TEST(RuvoTextNormalizerTest, FailureGivesTheInputAndTheCodeIsPassed) {
    std::string seenCode;
    const GrammarCall failing = [&](std::string_view, std::string_view code) -> std::optional<std::string> {
        // Copies the code into a string of the test's own, so the check after the call does not
        // depend on how long the view stays valid.
        seenCode = code;
        return std::nullopt;
    };
    // The digits stay: this normalizer has no rules of its own to fall back on, unlike
    // EnglishTextNormalizer.
    EXPECT_EQ(RuvoTextNormalizer::normalize("Route 66", RuvoTextNormalizer::Language::german, failing), "Route 66");
    EXPECT_EQ(seenCode, "de");
    // Invalid UTF-8 makes the library answer null.
    EXPECT_EQ(RuvoTextNormalizer::normalize("\xff\xfe 12", RuvoTextNormalizer::Language::english), "\xff\xfe 12");
}

TEST(EnglishTextNormalizerWordsTest, UppercaseAcronyms) {
    // An acronym is two to five capitals from A to Z, so a single "A", six letters, a digit or an
    // accented capital all fail. The last literal is split because B is a hex digit and would
    // otherwise become part of the escape before it.
    const std::pair<const char*, bool> rows[] = {{"NASA", true},  {"AB", true},     {"ABCDE", true},
                                                 {"A", false},    {"ABCDEF", false}, {"Ab", false},
                                                 {"A1", false},   {"\xC3\x89U", false}, {"", false},
                                                 {"A\xCC\x81" "B", false}};
    for (const auto& [word, expected] : rows) {
        EXPECT_EQ(EnglishTextNormalizer::isUppercaseAcronym(word), expected) << word;
    }
}

// The lookup depends on case, which keeps the pronoun "us" apart from "US". The size check makes a
// new entry show up here.
TEST(EnglishTextNormalizerWordsTest, LetterNameOverrides) {
    const auto& words = EnglishTextNormalizer::letterNameOverrides();
    EXPECT_EQ(words.size(), 2u);
    EXPECT_TRUE(words.contains("US"));
    EXPECT_TRUE(words.contains("AI"));
    EXPECT_FALSE(words.contains("us"));
}

}  // namespace
}  // namespace ombrisonic
