/*
 * Runs the whole path from Chinese text to a phoneme string over a tiny dictionary, so each
 * expected string can be worked out by hand. Custom entries, dictionary phrases, a segmenter and a
 * polyphone model are plugged in through the constructors, with null for a part left out. A '/' in
 * the output separates chunks, and tone changes and suffix merging happen before the labels are
 * written.
 */
#include "ombrisonic/g2p/mandarin/MandarinG2P.h"

#include "G2PText.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/mandarin/MandarinBertTokenizer.h"
#include "ombrisonic/g2p/mandarin/MandarinG2pwModel.h"
#include "ombrisonic/g2p/mandarin/MandarinJiebaHmm.h"
#include "ombrisonic/g2p/mandarin/MandarinPinyinDict.h"
#include "ombrisonic/g2p/mandarin/MandarinPolyphoneCatalog.h"
#include "platform/ml/ML.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace mandarin_g2p_tests {

using ombrisonic::KokoroAneError;
using ombrisonic::MandarinCustomLexicon;
using ombrisonic::MandarinG2P;
using ombrisonic::MandarinG2pwModel;
using ombrisonic::MandarinJiebaHmm;
using ombrisonic::MandarinJiebaHmmTables;
using ombrisonic::MandarinPinyinDict;

using Phrases = MandarinPinyinDict::Phrases;

// Phrases can be swapped per test while the single-character table stays fixed. Where a character
// has several readings, the first is the default, so 行 is read háng unless something overrides it.
std::shared_ptr<const MandarinPinyinDict> pipelineDict(Phrases phrases = {{"你好", {"nǐ", "hǎo"}}, {"世界", {"shì", "jiè"}}}) {
    // Two rows drive edge cases: 哏 has a reading that cannot be encoded, and 空 has an empty
    // reading list.
    const std::vector<std::pair<const char*, std::vector<std::string>>> rows = {
        {"你", {"nǐ"}},  {"好", {"hǎo", "hào"}},   {"世", {"shì"}},  {"界", {"jiè"}}, {"我", {"wǒ"}},
        {"爱", {"ài"}},  {"用", {"yòng"}},         {"一", {"yī"}},   {"个", {"gè"}},  {"不", {"bù"}},
        {"是", {"shì"}}, {"行", {"háng", "xíng"}}, {"花", {"huā"}},  {"儿", {"ér"}},  {"看", {"kàn"}},
        {"哏", {"zzz"}}, {"空", {}},               {"中", {"zhōng"}}, {"国", {"guó"}},
        {"哪", {"nǎ"}},  {"二", {"èr"}},
    };
    MandarinPinyinDict::Singles singles;
    for (const auto& [character, readings] : rows) {
        // Needed to make the call; its value is not read, since each key here is a single
        // character.
        std::size_t length = 0;
        singles[ombrisonic::g2ptext::decodeScalarAt(character, 0, length)] = readings;
    }
    return std::make_shared<const MandarinPinyinDict>(std::move(phrases), std::move(singles));
}

MandarinG2P plainPipeline() { return MandarinG2P(pipelineDict(), MandarinCustomLexicon::empty()); }

// Returns the full error text, or "(no error)" when phonemize succeeds; the phonemes themselves
// are dropped.
std::string pipelineError(const MandarinG2P& g2p, const std::string& text) {
    try {
        g2p.phonemize(text);
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        return error.errorDescription();
    }
    return "(no error)";
}

TEST(MandarinG2P, PunctuationIsNormalisedAndMapped) {
    const auto [phonemes, sources] = plainPipeline().phonemizeWithPunctuation("你好，世界。");
    // 你 changes from tone 3 to 2 because 好, also tone 3, follows it.
    EXPECT_EQ(phonemes, "ㄋㄧ2ㄏㄠ3, ㄕ十4ㄐㄝ4.");
    // Keys are character positions in the output, not in the input or in bytes. The first word
    // fills 0 to 5, so the comma sits at 6; after a space and six more characters the full stop
    // sits at 14. The values keep the marks as they were typed.
    EXPECT_EQ(sources, (MandarinG2P::PunctuationSources{{6, "，"}, {14, "。"}}));
    const auto [plain, plainSources] = plainPipeline().phonemizeWithPunctuation("  你好 \n\t 世界! ");
    // Runs of spaces, tabs and newlines shrink to one space, and those at either end disappear.
    EXPECT_EQ(plain, "ㄋㄧ2ㄏㄠ3 ㄕ十4ㄐㄝ4!");
    EXPECT_EQ(plainSources, (MandarinG2P::PunctuationSources{{13, "!"}}));
}

TEST(MandarinG2P, OutputForms) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"我爱你", "我3/ㄞ4/ㄋㄧ3"},
        {"你好", "ㄋㄧ2ㄏㄠ3"},
        {"我用iPhone", "我3/用4iPhone"},
        {"一个", "ㄧ2ㄍㄜ4"},           // 一 joins the next word; sandhi inside the chunk
        {"一，个", "ㄧ1, ㄍㄜ4"},       // a comma ends the chunk
        {"不是", "ㄅㄨ2ㄕ十4"},
        {"看一看", "ㄎㄢ4ㄧ2ㄎㄢ4"},
        {"哪儿", "ㄋㄚR3"},              // 儿 merges into the syllable before it
        {"花儿", "ㄏ穵1ㄦ2"},            // 花儿 keeps its own er
        {"我é你", "我3éㄋㄧ3"},          // no reading: literal
        {"空你", "空ㄋㄧ3"},             // an empty reading list is no reading
        {"哏你", "ㄋㄧ3"},               // an unwritable reading is dropped
        {"行", "ㄏㄤ2"},                  // the first reading without a model
        {"2个", "ㄦ4/ㄍㄜ4"},            // numbers are read first
    };
    const auto g2p = plainPipeline();
    for (const auto& [input, expected] : cases) EXPECT_EQ(g2p.phonemize(input), expected) << input;
}

TEST(MandarinG2P, ErrorsForEmptyInputAndEmptyOutput) {
    const auto g2p = plainPipeline();
    EXPECT_EQ(pipelineError(g2p, ""), "KokoroAne input processing failed: (empty input)");
    // The full-width space counts as blank too, so this fails like the empty string.
    EXPECT_EQ(pipelineError(g2p, " \n\t　"), "KokoroAne input processing failed: (empty input)");
    // Dropping 哏 leaves nothing, which is an error; with 你 beside it, the same drop is just
    // logged.
    EXPECT_EQ(pipelineError(g2p, "哏"), "KokoroAne input processing failed: Mandarin G2P produced no phonemes for input '哏'");
    // Created after the failing call above, so what it captures comes from the call below.
    dltest::LogCapture logs;
    EXPECT_EQ(g2p.phonemize("哏你"), "ㄋㄧ3");
    // zzz carries no tone mark and is therefore reported with tone 5.
    EXPECT_TRUE(logs.contains("Mandarin G2P dropped untranslatable syllable 'zzz5'"));
}

TEST(MandarinG2P, CustomLexicon) {
    // A custom entry beats a longer phrase at the same position.
    MandarinG2P g2p(pipelineDict(), MandarinCustomLexicon::parse("世 shi2\n行 hang2 @ㄒ应2 xing2\n"));
    // The phrase 世界 would give ㄕ十4ㄐㄝ4. Once the custom entry claims 世, 界 is read alone as a
    // separate chunk.
    EXPECT_EQ(g2p.phonemize("世界"), "ㄕ十2/ㄐㄝ4");
    // Three tokens for one character: an entry need not have one token per character. The literal
    // ㄒ应2 and the pinyin xing2 end up as the same label.
    EXPECT_EQ(g2p.phonemize("行"), "ㄏㄤ2ㄒ应2ㄒ应2");
    g2p.setCustomLexicon(MandarinCustomLexicon::parse("世界 @ㄕ十4 shi4\n"));
    EXPECT_EQ(g2p.phonemize("世界"), "ㄕ十4ㄕ十4");
}

TEST(MandarinG2P, PhraseWindow) {
    const Phrases six = {{"你好", {"nǐ", "hǎo"}},
                         {"世界", {"shì", "jiè"}},
                         {"你好世界你好", {"nǐ", "hǎo", "shì", "jiè", "nǐ", "hǎo"}}};
    const MandarinG2P g2p(pipelineDict(six), MandarinCustomLexicon::empty());
    // One six-character word: no separators.
    EXPECT_EQ(g2p.phonemize("你好世界你好"), "ㄋㄧ2ㄏㄠ3ㄕ十4ㄐㄝ4ㄋㄧ2ㄏㄠ3");
    // Without the long phrase the same text falls into three words with separators, so the lookup
    // above must have reached six characters ahead.
    EXPECT_EQ(plainPipeline().phonemize("你好世界你好"), "ㄋㄧ2ㄏㄠ3/ㄕ十4ㄐㄝ4/ㄋㄧ2ㄏㄠ3");
}

TEST(MandarinG2P, HmmCutsRuns) {
    // B then E for 中国, S for everything else.
    const std::vector<double> start = {std::log(0.5), -3.14e100, -3.14e100, std::log(0.5)};
    // Rows are the state left and columns the state entered, in the order begin, middle, end,
    // single. Begin can lead just to end, and nothing leads to middle, so no word is longer than
    // two characters.
    const std::vector<std::vector<double>> trans = {{-3.14e100, -3.14e100, 0, -3.14e100},
                                                   {-3.14e100, -3.14e100, 0, -3.14e100},
                                                   {std::log(0.5), -3.14e100, -3.14e100, std::log(0.5)},
                                                   {std::log(0.5), -3.14e100, -3.14e100, std::log(0.5)}};
    // A score of 0 favours a state and -30 counts against it: 中 begins, 国 ends, the other two
    // stand alone.
    MandarinJiebaHmmTables::Emit emit = {{"中", {0, -30, -30, -30}}, {"国", {-30, -30, 0, -30}},
                                         {"我", {-30, -30, -30, 0}}, {"爱", {-30, -30, -30, 0}}};
    const auto hmm = std::make_shared<const MandarinJiebaHmm>(MandarinJiebaHmmTables(start, trans, emit));
    const MandarinG2P g2p(pipelineDict(), hmm, nullptr);
    // 中国 is not a phrase in this dictionary, so the segmenter alone joins it; the next line shows
    // the two characters apart without it.
    EXPECT_EQ(g2p.phonemize("我爱中国"), "我3/ㄞ4/ㄓ中1ㄍ我2");
    EXPECT_EQ(plainPipeline().phonemize("我爱中国"), "我3/ㄞ4/ㄓ中1/ㄍ我2");
}

TEST(MandarinG2P, PolyphonesGoToTheModel) {
    const auto model = MandarinG2pwModel::load(tvtest::fixturePath("g2p_mandarin/g2pw"));
    const MandarinG2P g2p(pipelineDict(), nullptr, model);
    // 戊 (no reading, a literal) steers the fixture to ㄒㄧㄥ2; the dictionary says háng first.
    EXPECT_EQ(g2p.phonemize("行戊"), "ㄒ应2戊");
    EXPECT_EQ(plainPipeline().phonemize("行戊"), "ㄏㄤ2戊");
    // 丁 steers to ㄏㄤ2: the model agrees with the dictionary.
    EXPECT_EQ(g2p.phonemize("行丁"), "ㄏㄤ2丁");
    // Single-reading characters and phrases never reach the model.
    const auto before = model->model().runStatistics().calls;
    EXPECT_EQ(g2p.phonemize("你好，我"), "ㄋㄧ2ㄏㄠ3, 我3");
    // The unchanged call count proves the point, which the output alone could not. 好 has two
    // readings, but inside the phrase 你好 it is already settled.
    EXPECT_EQ(model->model().runStatistics().calls, before);
}

TEST(MandarinG2P, FailingModelKeepsTheDictionaryPick) {
    const auto model = MandarinG2pwModel::load(tvtest::fixturePath("g2p_mandarin/g2pw_failing"));
    const MandarinG2P g2p(pipelineDict(), nullptr, model);
    dltest::LogCapture logs;
    // The failure does not reach the caller: the first dictionary reading, háng, is used and a
    // warning is logged.
    EXPECT_EQ(g2p.phonemize("行戊"), "ㄏㄤ2戊");
    const auto warning = logs.find("g2pW disambiguation failed (");
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->level, ombrisonic::AppLogger::Level::warning);
    EXPECT_EQ(warning->category, "MandarinG2P");
    // The start and the end of the message are checked; the cause between the brackets is left
    // open.
    EXPECT_NE(warning->message.find(") — falling back to dict pick"), std::string::npos);
}

TEST(MandarinG2P, LooksLikeHanzi) {
    // One such character anywhere in the text is enough. U+3400 and U+20000 are the first code
    // points of CJK Extensions A and B, so the check has to look beyond the basic block.
    for (const std::string text : {"〇", "a\u3400", "x\U00020000y", "你"}) EXPECT_TRUE(MandarinG2P::looksLikeHanzi(text)) << text;
    // Hiragana and bopomofo do not count, so text that is already phonetic is not taken for hanzi.
    for (const std::string text : {"", "hello", "\u3042", "ㄋㄧ3"}) EXPECT_FALSE(MandarinG2P::looksLikeHanzi(text)) << text;
}

}  // namespace mandarin_g2p_tests
