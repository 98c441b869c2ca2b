/*
 * Checks the tokenizer against small token tables written to a scratch directory: which files it
 * refuses and with what text, how ids and symbols are read, and how text becomes ids. Each table
 * goes through writeTokens as raw bytes and on to LuxTtsTokenizer::init; where a refusal is
 * expected, tokenizerFailure turns the error into a string to compare. Tables written within one
 * test share the path tokens.txt, so a new write replaces the one before.
 */
#include "ombrisonic/tts/luxtts/LuxTtsTokenizer.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

std::filesystem::path writeTokens(const tvtest::ScratchDir& dir, const std::string& bytes) {
    const auto path = dir / "tokens.txt";
    // Binary mode keeps CR LF and invalid bytes as given. The temporary stream closes at the end
    // of this statement, so the file is complete before its path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Another exception type passes through and fails the test. A file that loads gives "no failure",
// which matches none of the expected messages.
std::string tokenizerFailure(const std::filesystem::path& path) {
    try {
        (void)LuxTtsTokenizer::init(path);
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.code(), LuxTtsError::Code::tokenizerFailed);
        return error.payload();
    }
    return "no failure";
}

TEST(LuxTtsTokenizerTest, FaultyFilesFailWithTheLineAtFault) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // The last two rows lack a '_' to reach the pad check; the rows before hold one, so the fault
    // they name is the one reported. 2147483648 is one above the largest int32.
    const std::vector<Row> rows = {
        // A CR LF is no separator: the whole file is one line whose id holds the rest.
        {"crlf", "_\t0\r\na\t1\r\n", "malformed tokens.txt line: _\t0\r\na\t1\r\n"},
        {"two tabs", "_\t0\na\t1\t2\n", "malformed tokens.txt line: a\t1\t2"},
        {"no tab", "_\t0\nab\n", "malformed tokens.txt line: ab"},
        {"nothing after the tab", "_\t0\nb\t\n", "malformed tokens.txt line: b\t"},
        {"sign alone", "_\t0\nb\t-\n", "malformed tokens.txt line: b\t-"},
        {"space in the id", "_\t0\nb\t 1\n", "malformed tokens.txt line: b\t 1"},
        // The ids feed an int32 input: a wider id is refused at load.
        {"beyond int32", "_\t0\nb\t2147483648\n", "malformed tokens.txt line: b\t2147483648"},
        {"beyond int64", "_\t0\nb\t99999999999999999999\n", "malformed tokens.txt line: b\t99999999999999999999"},
        {"empty symbol twice", "\t1\n_\t0\n\t2\n", "duplicate token: "},
        // Canonically equivalent spellings are one symbol.
        {"equivalent spellings", "_\t0\n\xC3\xA9\t1\ne\xCC\x81\t2\n", "duplicate token: e\xCC\x81"},
        {"no pad", "a\t1\n", "tokens.txt has no pad token '_'"},
        {"empty file", "", "tokens.txt has no pad token '_'"},
    };
    tvtest::ScratchDir dir;
    for (const Row& row : rows) {
        EXPECT_EQ(tokenizerFailure(writeTokens(dir, row.bytes)), row.message) << row.name;
    }
}

TEST(LuxTtsTokenizerTest, UnreadableOrNonUtf8FilesCannotBeRead) {
    tvtest::ScratchDir dir;
    const std::string missing = tokenizerFailure(dir / "absent.txt");
    // rfind from position 0 can match only at the start, so this is a prefix test; the reason
    // after the colon is left open.
    EXPECT_EQ(missing.rfind("cannot read " + (dir / "absent.txt").string() + ": ", 0), 0U) << missing;
    // The byte 0xFF never occurs in UTF-8.
    const std::string broken = tokenizerFailure(writeTokens(dir, "_\t0\n\xFF\t1\n"));
    EXPECT_EQ(broken.rfind("cannot read ", 0), 0U) << broken;
}

TEST(LuxTtsTokenizerTest, ParsesSignedIdsEmptyLinesAndThePad) {
    tvtest::ScratchDir dir;
    // The last line counts even without a newline.
    const auto onlyPad = LuxTtsTokenizer::init(writeTokens(dir, "_\t0"));
    EXPECT_EQ(onlyPad.vocabSize(), 1);
    EXPECT_EQ(onlyPad.padId(), 0);

    // Blank lines add nothing and a space is a symbol, which leaves four entries. The pad has id 7
    // and stands second, so padId must come from the '_' line and not from a default of 0.
    const auto table = LuxTtsTokenizer::init(writeTokens(dir, "\n\na\t+5\n_\t7\n \t-3\n\xCB\x88\t9\n\n"));
    EXPECT_EQ(table.vocabSize(), 4);
    EXPECT_EQ(table.padId(), 7);
    EXPECT_EQ(table.tokenToId().at("a"), 5);
    EXPECT_EQ(table.tokenToId().at(" "), -3);
}

TEST(LuxTtsTokenizerTest, EncodesScalarsAndNamesEachMissingSymbolOnce) {
    tvtest::ScratchDir dir;
    // h, ə, l, o and the pad; no stress mark, no space.
    const auto tokenizer =
        LuxTtsTokenizer::init(writeTokens(dir, "_\t0\nh\t1\n\xC9\x99\t2\nl\t3\no\t4\n\xC3\xA9\t5\n"));
    dltest::LogCapture log;
    // "həˈloʊ" without ʊ in the table, then the stress mark again and a space.
    EXPECT_EQ(tokenizer.encode(std::string_view("h\xC9\x99\xCB\x88lo\xCA\x8A \xCB\x88")),
              (std::vector<std::int64_t>{1, 2, 3, 4}));
    // The missing symbols come in scalar order (space, U+028A, U+02C8), not in text order. The
    // three spaces after the colon are the separator, the missing space itself and the joint to
    // the next symbol.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Skipped OOV phoneme tokens:   \xCA\x8A \xCB\x88"});

    dltest::LogCapture quiet;
    EXPECT_TRUE(tokenizer.encode(std::string_view()).empty());
    // A decomposed é finds the precomposed key; symbol lists skip silently.
    EXPECT_EQ(tokenizer.encode(std::vector<std::string>{"e\xCC\x81", "h", "zz", "_"}),
              (std::vector<std::int64_t>{5, 1, 0}));
    EXPECT_TRUE(quiet.messages().empty());
}

TEST(LuxTtsTokenizerTest, DamagedFilesFailCleanly) {
    tvtest::ScratchDir dir;
    dltest::LogCapture quiet;
    const std::string good = "_\t0\n \t1\nh\t2\n\xC9\x99\t3\n\xCB\x88\t11\n";
    // Runs from the empty file up to and including the whole one.
    for (std::size_t cut = 0; cut <= good.size(); ++cut) {
        for (const bool flip : {false, true}) {
            std::string bytes = good.substr(0, cut);
            // Changes the middle byte; cut / 2 is below cut for a non-empty string, so the index
            // stays in range.
            if (flip && !bytes.empty()) bytes[cut / 2] = static_cast<char>(bytes[cut / 2] ^ 0xA5);
            try {
                // Loading may succeed here. Only an exception other than LuxTtsError, or a wrong
                // code, fails the test.
                const auto tokenizer = LuxTtsTokenizer::init(writeTokens(dir, bytes));
                (void)tokenizer.encode(std::string_view(bytes));
            } catch (const LuxTtsError& error) {
                EXPECT_EQ(error.code(), LuxTtsError::Code::tokenizerFailed);
            }
        }
    }
}

}  // namespace
}  // namespace ombrisonic
