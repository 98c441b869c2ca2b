/*
 * Writes small JSON files into a scratch folder, loads them as a vocab or a lexicon, and checks
 * what encode and lookup make of the result. The vocab loader skips members it cannot use, reports
 * a missing file or a wrong top level as KokoroAneError, and lets a JSON syntax error through as
 * the parser's own exception. The lexicon loader turns the failures tested here into one
 * KokoroAneError case. Vocab keys are matched scalar by scalar, lexicon keys by whole word.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/KokoroAneLexicon.h"
#include "ombrisonic/g2p/KokoroAneVocab.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace payload_tests {

using namespace ombrisonic;

void writeText(const std::filesystem::path& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // loader can read the file straight away.
    std::ofstream(path, std::ios::binary) << text;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(KokoroAneVocab, LoadSkipsUnusableMembers) {
    tvtest::ScratchDir dir;
    // Ids are 32-bit: 4294967296 is 2 to the 32nd and would become 0 if narrowed, the id that
    // encode puts at both ends.
    writeText(dir / "v.json", R"({"a": 5, "ab": 6, "": 7, "b": "8", "c": 1.5, "d": 4294967296, "é": 9, "ɔ̃": 10})");
    const auto vocab = KokoroAneVocab::load(dir / "v.json");
    EXPECT_EQ(vocab.map.size(), 3u);
    EXPECT_EQ(vocab.map.at("a"), 5);
    // Lookups go scalar by scalar: a decomposed é is two unknown scalars.
    EXPECT_EQ(vocab.encode("éa"), (std::vector<std::int32_t>{0, 9, 5, 0}));
    EXPECT_EQ(vocab.encode("e\u0301a"), (std::vector<std::int32_t>{0, 5, 0}));
}

TEST(KokoroAneVocab, LoadFailures) {
    tvtest::ScratchDir dir;
    try {
        KokoroAneVocab::load(dir / "missing.json");
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneError::Case::vocabMissing);
        EXPECT_EQ(std::string(e.what()), "KokoroAne vocab.json not found at " + (dir / "missing.json").string() + ".");
    }
    writeText(dir / "array.json", "[1, 2]");
    try {
        KokoroAneVocab::load(dir / "array.json");
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(std::string(e.what()), "KokoroAne vocab.json at " + (dir / "array.json").string() +
                                             " is malformed: expected top-level JSON object");
    }
    writeText(dir / "broken.json", "{\"a\": ");
    EXPECT_THROW(KokoroAneVocab::load(dir / "broken.json"), nlohmann::json::parse_error);
}

TEST(KokoroAneVocab, EncodeCountsScalarsBeforeDropping) {
    const KokoroAneVocab vocab({{"a", 1}, {"ɔ", 2}, {"\u0303", 3}, {"\u03A9", 4}});
    // Equivalence is applied to single scalars only; e followed by U+0301 is not composed into é,
    // as the load test shows.
    EXPECT_EQ(vocab.encode("\u2126"), (std::vector<std::int32_t>{0, 4, 0}));  // ohm sign = omega
    EXPECT_EQ(vocab.encode(""), (std::vector<std::int32_t>{0, 0}));
    // Unknown scalars are dropped without an error, so the result equals that of empty text.
    EXPECT_EQ(vocab.encode("zzz"), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(vocab.encode("ɔ̃a"), (std::vector<std::int32_t>{0, 2, 3, 1, 0}));
    // 510 is the longest input accepted: 510 ids plus the two zeros make 512.
    EXPECT_EQ(vocab.encode(repeated("a", 510)).size(), 512u);
    try {
        // None of these scalars has an id, so the output would be just two zeros, yet the call
        // throws because the limit is checked on the input.
        vocab.encode(repeated("z", 511));
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneError::Case::phonemeSequenceTooLong);
        EXPECT_EQ(e.count(), 511);
    }
    EXPECT_EQ(KokoroAneVocab::phonemeLength("ɔ̃"), 2u);
}

TEST(KokoroAneLexicon, LoadJoinsPiecesAndTakesOptionalKeys) {
    tvtest::ScratchDir dir;
    // A null "caseSensitive" and an absent "hAspire" both load as empty, and the unknown key
    // "other" is ignored.
    writeText(dir / "fr.json", R"({"lower": {"bonjour": ["b", "ɔ̃", "ʒ", "u", "ʁ"], "paris": ["paʁi"]},
                                   "caseSensitive": null, "other": 1})");
    const auto lexicon = KokoroAneLexicon::load(dir / "fr.json");
    EXPECT_EQ(lexicon.lookup("bonjour"), "bɔ̃ʒuʁ");
    EXPECT_EQ(lexicon.lookup("Paris"), "paʁi");
    EXPECT_TRUE(lexicon.caseSensitive.empty());
    EXPECT_TRUE(lexicon.hAspireWords.empty());
}

TEST(KokoroAneLexicon, LookupPrefersTheExactSpelling) {
    tvtest::ScratchDir dir;
    writeText(dir / "es.json", R"({"lower": {"us": ["ʊs"], "été": ["ete"]}, "caseSensitive": {"US": ["jues"], "NASA": ["nasa"]},
                                   "hAspire": ["haricot", "haricot"]})");
    const auto lexicon = KokoroAneLexicon::load(dir / "es.json");
    EXPECT_EQ(lexicon.lookup("US"), "jues");
    // "Us" has no case-sensitive entry, so it is lower-cased to "us" and found in the lower table.
    EXPECT_EQ(lexicon.lookup("Us"), "ʊs");
    // The fallback composes as well as lower-cases: the decomposed last letter still matches the
    // key "été".
    EXPECT_EQ(lexicon.lookup("ÉTE\u0301"), "ete");
    // The case-sensitive table is searched with the spelling as given, so "NASA" does not answer
    // for "nasa".
    EXPECT_FALSE(lexicon.lookup("nasa"));
    EXPECT_EQ(lexicon.hAspireWords.size(), 1u);
    EXPECT_TRUE(lexicon.isHAspire("haricot"));
}

TEST(KokoroAneLexicon, FailuresNameTheFile) {
    tvtest::ScratchDir dir;
    writeText(dir / "no_lower.json", R"({"caseSensitive": {}})");
    writeText(dir / "wrong_type.json", R"({"lower": {"a": "not an array"}})");
    writeText(dir / "bad.json", "{");
    for (const std::string name : {"no_lower.json", "wrong_type.json", "bad.json", "missing.json"}) {
        try {
            KokoroAneLexicon::load(dir / name);
            FAIL() << name;
        } catch (const KokoroAneError& e) {
            EXPECT_EQ(e.errorCase(), KokoroAneError::Case::inputProcessingFailed);
            // rfind from position 0 tests for a prefix; the cause after the colon differs by
            // failure and is left open.
            EXPECT_EQ(std::string(e.what()).rfind("KokoroAne input processing failed: Failed to load lexicon cache " +
                                                      name + ": ",
                                                  0),
                      0u)
                << e.what();
        }
    }
    EXPECT_TRUE(KokoroAneLexicon::empty().lower.empty());
}

}  // namespace payload_tests
