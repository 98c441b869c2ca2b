/*
 * Follows a vocabulary bias through the steps a decoder would take: terms and token pieces go in,
 * observed tokens move the position within a term, and the current candidates receive a bonus when
 * the best token is chosen. A small set of pieces around one term keeps the expected candidates
 * short enough to derive by hand. The text form used for matching, the guards that reject a term
 * and the switch for logging have tests of their own.
 */
#include "ombrisonic/asr/nemotron/NemotronVocabularyBias.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrisonic {
namespace {

using Candidates = std::vector<NemotronVocabularyBias::Candidate>;
const std::string kMark = "\xE2\x96\x81";  // U+2581

// Keeps the order of the candidates, so the comparisons below also check that they come in
// ascending id order.
std::vector<std::int64_t> ids(const Candidates& candidates) {
    std::vector<std::int64_t> out;
    for (const auto& c : candidates) out.push_back(c.tokenId);
    return out;
}

// Encodes scalars as UTF-8 in one to three bytes, which covers the characters used in these cases.
// U+00E9 becomes C3 A9 and U+2581 becomes E2 96 81.
std::string utf8(const std::u32string& scalars) {
    std::string out;
    for (const char32_t c : scalars) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST(NemotronVocabularyBiasPieceForm, Table) {
    // Runs of blanks and tabs count as one word break, and those at the ends vanish. The letter e
    // followed by a combining accent is joined into one character. A text that starts with CJK
    // gets no marker at all, not even before the Latin word.
    const std::pair<std::string, std::string> cases[] = {
        {"Hello World", kMark + "hello" + kMark + "world"},
        {"  Hello \t  World  ", kMark + "hello" + kMark + "world"},
        {"E\xCC\x81t\xC3\xA9", kMark + "\xC3\xA9t\xC3\xA9"},               // NFC after lower-casing
        {"\xE6\x9D\xB1\xE4\xBA\xAC Tower", "\xE6\x9D\xB1\xE4\xBA\xAC" "tower"},  // CJK start: no markers
    };
    for (const auto& [text, form] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(utf8(NemotronVocabularyBias::makePieceForm(text)), form);
    }
    // One Hangul syllable after Latin letters is enough, so the position does not matter.
    EXPECT_TRUE(NemotronVocabularyBias::containsCJK(U"ab\uAC00"));
    EXPECT_FALSE(NemotronVocabularyBias::containsCJK(U"abc"));
}

// The vocabulary of the worked example: the term Nemotron and its pieces.
const std::map<std::int64_t, std::string> kPieces{
    {1, kMark + "n"}, {2, kMark + "ne"}, {3, kMark + "nemo"}, {4, "mo"}, {5, "tron"},
    {6, kMark + "x"}, {7, "<en>"},       {8, "Mo"},
};

TEST(NemotronVocabularyBias, FollowsTheEmittedTextThroughATerm) {
    auto bias = NemotronVocabularyBias::make({CustomVocabularyTerm("Nemotron")}, kPieces);
    ASSERT_NE(bias, nullptr);
    // The marker and the eight letters of nemotron make nine characters.
    EXPECT_EQ(bias->tailCap(), 9);
    // "▁n" covers one letter only, so it is no fresh start.
    EXPECT_EQ(ids(bias->currentCandidates()), (std::vector<std::int64_t>{2, 3}));
    // A term without a weight of its own gets 4.5.
    EXPECT_EQ(bias->currentCandidates()[0].boost, 4.5f);

    bias->observeToken(2);  // ▁ne
    // After "▁ne" the term goes on with "mo", and the piece "Mo" matches too because case is
    // ignored. Pieces 2 and 3 stay in the list, since a new occurrence of the term can start at
    // any time.
    EXPECT_EQ(ids(bias->currentCandidates()), (std::vector<std::int64_t>{2, 3, 4, 8}));  // mo and Mo continue
    bias->observeToken(7);  // a tag: nothing changes
    // This id has no piece in the vocabulary, so the position in the term stays where it was.
    bias->observeToken(1024);  // the blank
    EXPECT_EQ(ids(bias->currentCandidates()), (std::vector<std::int64_t>{2, 3, 4, 8}));
    bias->observeToken(4);  // mo
    // "▁ne" and "mo" together reach "▁nemo", where "tron" is the piece that continues.
    EXPECT_EQ(ids(bias->currentCandidates()), (std::vector<std::int64_t>{2, 3, 5}));
    bias->observeToken(5);  // tron: the term is complete
    EXPECT_EQ(ids(bias->currentCandidates()), (std::vector<std::int64_t>{2, 3}));

    bias->observeToken(3);  // ▁nemo, then reset
    // The single piece "▁nemo" leads to the same position as the two pieces did above.
    EXPECT_EQ(ids(bias->currentCandidates()), (std::vector<std::int64_t>{2, 3, 5}));
    bias->reset();
    EXPECT_EQ(ids(bias->currentCandidates()), (std::vector<std::int64_t>{2, 3}));
}

TEST(NemotronVocabularyBias, TermGuardsAndBonuses) {
    // A null result means there is nothing to bias: the term is too short, its weight is zero or
    // negative, or the list is empty. Callers must check for it.
    EXPECT_EQ(NemotronVocabularyBias::make({CustomVocabularyTerm("ab")}, kPieces), nullptr);
    EXPECT_EQ(NemotronVocabularyBias::make({CustomVocabularyTerm("Nemotron", 0.0f)}, kPieces), nullptr);
    EXPECT_EQ(NemotronVocabularyBias::make({CustomVocabularyTerm("Nemotron", -1.0f)}, kPieces), nullptr);
    EXPECT_EQ(NemotronVocabularyBias::make({}, kPieces), nullptr);
    // Two CJK characters are accepted where the two letters of "ab" are not.
    EXPECT_NE(NemotronVocabularyBias::make({CustomVocabularyTerm("\xE6\x9D\xB1\xE4\xBA\xAC")}, kPieces), nullptr);
    // An alias long enough keeps a term whose text is too short.
    EXPECT_NE(NemotronVocabularyBias::make({CustomVocabularyTerm("ab", std::nullopt, std::vector<std::string>{"nemo"})},
                                           kPieces),
              nullptr);

    // A weight of 8 is not cut down to 6; it falls back to the default 4.5.
    const std::pair<float, float> weights[] = {{3.0f, 3.0f}, {6.0f, 6.0f}, {8.0f, 4.5f}};
    for (const auto& [weight, boost] : weights) {
        auto bias = NemotronVocabularyBias::make({CustomVocabularyTerm("Nemotron", weight)}, kPieces);
        ASSERT_NE(bias, nullptr);
        EXPECT_EQ(bias->currentCandidates()[0].boost, boost) << weight;
    }
    // Two terms sharing a prefix: the shared candidate takes the larger bonus.
    auto shared = NemotronVocabularyBias::make(
        {CustomVocabularyTerm("Nemotron", 2.0f), CustomVocabularyTerm("Nemo", 5.0f)}, kPieces);
    ASSERT_NE(shared, nullptr);
    // Both "▁ne" and "▁nemo" begin either term, so they get 5.0 from Nemo and not 2.0 from
    // Nemotron.
    for (const auto& candidate : shared->currentCandidates()) EXPECT_EQ(candidate.boost, 5.0f);
}

TEST(NemotronVocabularyBias, BiasedArgmax) {
    const std::map<std::int64_t, std::string> pieces{{0, "zz"}, {1, "yy"}, {2, kMark + "abc"}};
    auto strong = NemotronVocabularyBias::make({CustomVocabularyTerm("abc", 1.5f)}, pieces);
    auto tie = NemotronVocabularyBias::make({CustomVocabularyTerm("abc", 1.0f)}, pieces);
    // Token 2 starts the term. With a bonus of 1.5 it reaches 5.5 and beats the 5.0 of token 1.
    // With 1.0 it merely draws level, and the unbiased winner stays.
    const std::vector<float> logits{1.0f, 5.0f, 4.0f};
    EXPECT_EQ(nemotronBiasedArgmax(logits, strong.get()).chosen, 2);
    // The winner without the bonus is reported as well, so a caller can tell whether the bias
    // changed the choice.
    EXPECT_EQ(nemotronBiasedArgmax(logits, strong.get()).unbiased, 1);
    EXPECT_EQ(nemotronBiasedArgmax(logits, tie.get()).chosen, 1);
    EXPECT_EQ(nemotronBiasedArgmax(logits, nullptr).chosen, 1);
    // Candidates past the logits are ignored; the first maximum wins a tie.
    EXPECT_EQ(nemotronBiasedArgmax(std::vector<float>{3.0f, 3.0f}, strong.get()).chosen, 0);
}

// An unset or empty variable, "0" and "false" in any of the tested spellings mean off. Other words
// switch logging on, even "off".
TEST(NemotronVocabularyBias, LogSwitchValues) {
    const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"", false}, {"0", false},  {"FALSE", false},
                                                  {"False", false}, {"1", true}, {"yes", true}, {"off", true}};
    // The message replaces a null pointer with text, because a null C string must not be streamed.
    for (const auto& [value, on] : cases) EXPECT_EQ(biasLogSwitchValue(value), on) << (value ? value : "<unset>");
}

}  // namespace
}  // namespace ombrisonic
